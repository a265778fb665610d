// The commands of a participant's video window: sizes, zoom and float (re-parenting into a frame of its
// own and back), the audio and video switches, the camera console, the layouts of the speaker page, the
// pop-up menu and closing.
#include <wx/display.h>
#include <wx/menu.h>

#include "base/LangText.h"
#include "controls/IconButton.h"
#include "videowin/SmallVideo.h"

namespace {

constexpr uint32_t kMediaVideo = 2, kMediaAudio = 3;
constexpr uint32_t kFloorTake = 6004, kFloorAudioOn = 6010, kFloorAudioOff = 6011;

}  // namespace

// Button clicks and menu picks both arrive here with their ids; unknown ids are ignored.
void CSmallVideo::OnCommand(int id) {
    switch (id) {
        case IDC_ROOMOUT:
        case IDC_ROOMIN: {
            // Zoom is left first, so that the step applies to the normal size and not to the
            // full-screen frame.
            if (zoomed_) ToggleZoom();
            // IDC_ROOMOUT enlarges and IDC_ROOMIN shrinks: 320 by 258 becomes 352 by 282 or 288 by
            // 234.
            const int step = id == IDC_ROOMOUT ? 1 : -1;
            const wxSize size = GetSize();
            Resize(size.x + 32 * step, size.y + 24 * step);
            const wxPoint mouse = wxGetMousePosition();
            // The strip moves with the bottom edge, so the pointer follows it by 24 rows and stays
            // at the strip's height for the next click.
            WarpPointer(ScreenToClient(mouse).x, ScreenToClient(mouse).y + 24 * step);
            break;
        }
        case IDC_FULLSCREEN:
            // Zooming and floating share host_ and the saved place, so a floating window is not
            // zoomed; ID_FLOAT refuses a zoomed one in turn.
            if (!floating_) ToggleZoom();
            break;
        case IDC_STOPVIDEO:
            ToggleVideo();
            break;
        case IDC_STOPAUDIO:
            ToggleAudio(true);
            break;
        case IDC_CLOSE:
            Close();
            break;
        case ID_SIZE_SMALL:
        case ID_SIZE_MEDIUM:
        case ID_SIZE_LARGE: {
            if (zoomed_) ToggleZoom();
            // The scale gives pictures of 160 by 120, 320 by 240 or 640 by 480. The margins are
            // added on top, so medium with an 18-row strip makes the window 320 by 258.
            const int scale = id == ID_SIZE_SMALL ? 1 : (id == ID_SIZE_MEDIUM ? 2 : 4);
            Resize(160 * scale + margins_.left + margins_.right,
                   120 * scale + margins_.top + margins_.bottom);
            break;
        }
        case ID_TOGGLE_CONTROLS:
            ShowControls(!controlsShown_);
            break;
        case ID_CAMERA_CONTROL: {
            const uint32_t user = UserId();
            if (links_.mayControlCamera && links_.mayControlCamera(user)) {
                if (links_.runCameraConsole) links_.runCameraConsole(user, name_, codePage_);
            } else if (links_.refuseCameraControl) {
                links_.refuseCameraControl();
            }
            // Puts the full-screen frame in front again after the console or the refusal.
            if (zoomed_ && host_) host_->Raise();
            break;
        }
        case ID_LAYOUT_GRID:
            // A null focus asks for the grid.
            if (links_.relayout) links_.relayout(nullptr);
            break;
        case ID_LAYOUT_FOCUS:
            if (links_.relayout) links_.relayout(this);
            break;
        case ID_FLOAT:
            if (zoomed_) break;
            if (floating_) {
                SetFloating(false);
                // The returned window needs a cell again, except while the program is in full
                // screen. Without a fullScreen link it counts as not being so.
                if (!(links_.fullScreen && links_.fullScreen()) && links_.relayout) links_.relayout(nullptr);
            } else {
                SetFloating(true);
            }
            break;
        default:
            break;
    }
}

void CSmallVideo::Resize(int width, int height) {
    // While hosted, the frame is resized and its size handler makes this window follow. The size
    // never goes below 40 by 30.
    if (host_) {
        host_->SetClientSize(std::max(width, 40), std::max(height, 30));
    } else {
        SetSize(std::max(width, 40), std::max(height, 30));
    }
}

void CSmallVideo::Detach(bool zoom) {
    // Parent and place are read before Reparent, which would make them those of the frame. A
    // second Detach without Attach would overwrite them, so the callers check their flags first.
    savedParent_ = GetParent();
    savedRect_ = GetRect();
    const wxPoint screen = GetScreenPosition();
    // Top-most, without a border: dragged by any point of the picture while floating.
    host_ = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(name_), screen, GetSize(),
                        wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxBORDER_NONE);
    host_->SetBackgroundColour(*wxBLACK);
    Reparent(host_);
    host_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        // Attach clears host_ before the frame goes, so a late size event cannot resize the window
        // back in its old parent.
        if (host_) SetSize(wxRect(host_->GetClientSize()));
        e.Skip();
    });
    // The event is not skipped, so the frame does not destroy itself with this window inside;
    // closing it brings the window back, and Attach destroys the frame.
    host_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (zoomed_)
            ToggleZoom();
        else if (floating_)
            OnCommand(ID_FLOAT);
    });
    if (zoom) {
        // Uses the display that holds the old parent. GetFromWindow gives -1 when there is none,
        // which becomes display 0.
        const wxRect area =
            wxDisplay(static_cast<unsigned>(std::max(0, wxDisplay::GetFromWindow(savedParent_))))
                .GetGeometry();
        host_->SetSize(area);
    } else {
        host_->SetSize(wxRect(screen, savedRect_.GetSize()));  // no border: the outer size is the client's
    }
    host_->Show();
    host_->Raise();
    // Sets the size directly as well, since a frame already at its final size may send no size
    // event.
    SetSize(wxRect(host_->GetClientSize()));
    Show();
    LayoutVideo();
}

void CSmallVideo::Attach() {
    if (!host_) return;
    wxFrame* host = host_;
    host_ = nullptr;
    // Must come before the frame is destroyed, because a wxWidgets window destroys its children
    // with it.
    if (savedParent_) Reparent(savedParent_);
    SetSize(savedRect_);
    host->Hide();
    host->Destroy();
    Show();
    LayoutVideo();
}

void CSmallVideo::ToggleZoom() {
    if (!zoomed_) {
        Detach(true);
        zoomed_ = true;
    } else {
        zoomed_ = false;
        Attach();
    }
    // Comes last, as the full-screen button's picture depends on zoomed_.
    UpdateButtonImages();
}

void CSmallVideo::SetFloating(bool floating) {
    // A repeated call must not reach Detach, which would save the frame as the parent to return
    // to.
    if (floating == floating_) return;
    if (floating) {
        Detach(false);
        floating_ = true;
    } else {
        floating_ = false;
        Attach();
    }
}

void CSmallVideo::StartDrag(const wxPoint& screen) {
    dragging_ = true;
    // Keeps the grabbed point under the pointer: with the frame at 100,100 and a press at 130,120
    // the offset is 30,20, so a move to 150,140 puts the frame at 120,120.
    dragOffset_ = screen - host_->GetPosition();
}

void CSmallVideo::ToggleVideo() {
    const bool on = !media_->VideoOn();
    media_->SetVideoOn(on);
    if (links_.requestMedia) links_.requestMedia(UserId(), kMediaVideo, on);
    UpdateButtonImages();
}

void CSmallVideo::ToggleAudio(bool floorCommand) {
    SetAudioMuted(!media_->AudioMuted(), floorCommand);
}

// The media request goes out on each call, even when the state is unchanged; the floor command
// only when asked for.
void CSmallVideo::SetAudioMuted(bool muted, bool floorCommand) {
    media_->SetAudioMuted(muted);
    const uint32_t user = UserId();
    if (links_.requestMedia) links_.requestMedia(user, kMediaAudio, !muted);
    if (floorCommand && links_.floorCommand)
        links_.floorCommand(muted ? kFloorAudioOff : kFloorAudioOn, user);
    UpdateButtonImages();
    Button(IDC_STOPAUDIO)->Refresh();
}

// Nothing reaches the window's media once it is out of the map (taken out under the map's lock), so the
// channel is stopped and the window destroyed at once.
void CSmallVideo::Close() {
    if (closing_) return;
    // Back in its parent first, so that no host frame is left behind when the window is hidden or
    // destroyed.
    if (zoomed_) ToggleZoom();
    if (floating_) SetFloating(false);
    if (links_.windowClosed) links_.windowClosed();
    const uint32_t user = UserId();
    // A window without a user is only hidden. closing_ stays false, so it can be opened and closed
    // again.
    if (user == 0) {
        Hide();
        return;
    }
    closing_ = true;
    if (links_.requestMedia) {
        links_.requestMedia(user, kMediaVideo, false);
        links_.requestMedia(user, kMediaAudio, false);
    }
    if (links_.removeFromLayout) links_.removeFromLayout(this);
    if (links_.removeFromState) links_.removeFromState(user, media_.get());
    if (links_.floorCommand) links_.floorCommand(kFloorTake, user);
    media_->Close();
    Hide();
    // Not inside the handler of its own button's click.
    CallAfter([this] { Destroy(); });
}

void CSmallVideo::ShowContextMenu() {
    if (noContextMenu_) return;
    static constexpr char kMenu[] = "VideoMenu";
    auto text = [](const LangKey& key) { return wxString::FromUTF8(GetLangText(key)); };
    wxMenu menu;
    menu.Append(ID_SIZE_SMALL, text(LangKey{kMenu, "Size160"}));
    menu.Append(ID_SIZE_MEDIUM, text(LangKey{kMenu, "Size320"}));
    menu.Append(ID_SIZE_LARGE, text(LangKey{kMenu, "Size640"}));
    menu.AppendSeparator();
    menu.AppendCheckItem(ID_TOGGLE_CONTROLS, text(LangKey{kMenu, "Controls"}))->Check(controlsShown_);
    menu.AppendCheckItem(ID_FLOAT, text(LangKey{kMenu, "Float"}))->Check(floating_);
    // A zoomed window already has a host frame, so floating is not offered.
    menu.Enable(ID_FLOAT, !zoomed_);
    menu.AppendSeparator();
    menu.Append(ID_LAYOUT_GRID, text(LangKey{kMenu, "LayoutGrid"}));
    menu.Append(ID_LAYOUT_FOCUS, text(LangKey{kMenu, "LayoutFocus"}));
    menu.AppendSeparator();
    menu.Append(ID_CAMERA_CONTROL, text(LangKey{kMenu, "CameraControl"}));
    PopupMenu(&menu);
}
