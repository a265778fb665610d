/*
 * Builds the participant window and keeps picture, strip and controls in place. The media reports
 * through a message target made in the constructor; its handlers pass sizes and frames to the
 * display, level marks to the slider and state changes to the command methods. Each change of
 * size, margins or source format ends in LayoutVideo, which places the display and shows the last
 * picture again. The destructor undoes the wiring in a fixed order: out of the meeting state,
 * media closed, target destroyed, then the host frame.
 */
#include "videowin/SmallVideo.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/sizer.h>

#include "base/LangText.h"
#include "controls/IconButton.h"
#include "controls/UStatic.h"
#include "display/DrawDisp.h"
#include "protocol/CoreMessages.h"
#include "ui/WindowMap.h"
#include "video/VideoFormats.h"
#include "videowin/VideoWindowArt.h"
#include "videowin/VolumeSlider.h"

namespace {

// The order is both the left-to-right order on the strip and the index into buttons_; Button()
// relies on the two arrays matching.
constexpr int kButtonIds[6] = {CSmallVideo::IDC_ROOMOUT,    CSmallVideo::IDC_ROOMIN,
                               CSmallVideo::IDC_FULLSCREEN, CSmallVideo::IDC_STOPVIDEO,
                               CSmallVideo::IDC_STOPAUDIO,  CSmallVideo::IDC_CLOSE};
constexpr int kButtonWidth = 16;
constexpr int kSliderWidth = 56;
constexpr char kTips[] = "UserTip";
const wxColour kStripColour(52, 58, 70);

}  // namespace

CSmallVideo::CSmallVideo(int videoWidth, int videoHeight, wxWindow* parent, SmallVideoLinks links,
                         bool stretch)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(kOpenWidth, kOpenHeight),
              wxCLIP_CHILDREN | wxBORDER_NONE),
      media_(std::make_shared<VideoWindowMedia>(videoWidth, videoHeight)),
      links_(std::move(links)) {
    // wxAutoBufferedPaintDC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(kStripColour);
    display_ = new display::CDrawDisp(this, IDC_DISPLAY, wxPoint(0, 0), wxSize(320, 240), stretch);
    CreateControls();
    // The channel reports to the window, which passes pictures to its display.
    handle_ = plat::ui::CreateTarget();
    media_->SetHwnd(handle_);
    // The hosts find the window of a mapped user's media through its target.
    plat::ui::SetTargetWindow(handle_, this);
    using plat::ui::LPARAM;
    using plat::ui::WPARAM;
    // The low 16 bits of lParam are the width and the next 16 the height: 0x00F00140 is 320 by
    // 240.
    plat::ui::SetHandler(handle_, video::WM_VIDEOSIZE, [this](WPARAM, LPARAM l) {
        display_->SetVideoSize(static_cast<int>(l & 0xFFFF), static_cast<int>((l >> 16) & 0xFFFF));
        return 1;
    });
    // lParam is the address of the picture, not a copy, so it has to stay valid until this handler
    // has run.
    plat::ui::SetHandler(handle_, video::WM_VIDEOFRAME, [this](WPARAM w, LPARAM l) {
        display_->OnFrame(reinterpret_cast<const video::VideoPicture*>(l), static_cast<uint32_t>(w));
        return 1;
    });
    plat::ui::SetHandler(handle_, video::WM_VIDEOSOURCESIZE, [this](WPARAM w, LPARAM l) {
        // A zero in either value keeps the former source size; the layout is done again all the
        // same.
        if (w > 0 && l > 0) {
            videoWidth_ = static_cast<int>(w);
            videoHeight_ = static_cast<int>(l);
        }
        LayoutVideo();
        return 0;
    });
    // A zero wParam means muted. Passing false keeps the core's own state message from being
    // answered with a floor command, though the media request still goes out.
    plat::ui::SetHandler(handle_, WM_USERAUDIOSTATE, [this](WPARAM w, LPARAM) {
        SetAudioMuted(w == 0, false);
        return 0;
    });
    plat::ui::SetHandler(handle_, plat::ui::WM_CLOSE, [this](WPARAM, LPARAM) {
        Close();
        return 0;
    });
    VideoWindowMedia::ViewHooks hooks;
    // Runs on the mixer's thread, so it captures just the handle and posts; the slider is touched
    // in the handler below, on the window's side.
    hooks.levelMark = [target = handle_](int mark) {
        plat::ui::PostMessage(target, kLevelMarkMessage, static_cast<WPARAM>(mark), 0);
    };
    plat::ui::SetHandler(handle_, kLevelMarkMessage, [this](WPARAM w, LPARAM) {
        slider_->SetSelEnd(static_cast<int>(w));
        return 0;
    });
    hooks.showUser = [this](uint32_t user) { SetUserId(user); };
    hooks.blank = [this] { display_->Clear(), display_->Present(); };
    media_->SetHooks(std::move(hooks));
    media_->SetDepth(display_->SetVideoSize(320, 240));

    Bind(wxEVT_PAINT, &CSmallVideo::OnPaint, this);
    // Bound only after CreateControls, because PlaceControls uses the buttons, slider and label
    // without a null check.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        PlaceControls();
        LayoutVideo();
        e.Skip();
    });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        if (display_->Drawer()) display_->Drawer()->OnMove();
        e.Skip();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { OnCommand(e.GetId()); });
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) { OnCommand(e.GetId()); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        // Esc brings a zoomed window back; otherwise it goes on to the host (the main video dialog leaves
        // full screen with it).
        if (e.GetKeyCode() == WXK_ESCAPE && zoomed_ && displayMode_ != 2)
            ToggleZoom();
        else
            e.Skip();
    });
    // Any point of the window drags it while it floats; a right click opens its menu.
    for (wxWindow* w : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(display_)}) {
        // Bound to the display as well as the panel, since mouse events do not travel from a child
        // window to its parent. Each handler converts from its own window to screen coordinates,
        // so both give the same drag position.
        w->Bind(wxEVT_LEFT_DOWN, [this, w](wxMouseEvent& e) {
            if (floating_ && host_) StartDrag(w->ClientToScreen(e.GetPosition()));
            e.Skip();
        });
        w->Bind(wxEVT_MOTION, [this, w](wxMouseEvent& e) {
            if (dragging_ && host_) host_->Move(w->ClientToScreen(e.GetPosition()) - dragOffset_);
            e.Skip();
        });
        w->Bind(wxEVT_LEFT_UP, [this, w](wxMouseEvent& e) {
            if (dragging_ && w->HasCapture()) w->ReleaseMouse();
            dragging_ = false;
            e.Skip();
        });
        w->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging_ = false; });
        w->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent&) {
            // In mode 2 the main dialog's menu takes the place of the window's own; its second
            // argument is true when a user is shown here.
            if (displayMode_ == 2 && links_.mainVideoMenu) {
                links_.mainVideoMenu(this, UserId() != 0);
                return;
            }
            ShowContextMenu();
        });
    }
    PlaceControls();
    LayoutVideo();
}

CSmallVideo::~CSmallVideo() {
    // Destroyed with its parent rather than closed: out of the core's map before the media goes, so the
    // mixer's thread cannot reach it afterwards.
    if (!closing_ && UserId() != 0 && links_.removeFromState) links_.removeFromState(UserId(), media_.get());
    media_->Close();
    plat::ui::SetTargetWindow(handle_, nullptr);
    plat::ui::DestroyTarget(handle_);
    if (host_) {
        wxFrame* host = host_;
        // Cleared first because the frame's size handler tests host_ before it resizes this
        // window.
        host_ = nullptr;
        host->Destroy();
    }
}

void CSmallVideo::CreateControls() {
    images_ = videowin::MakeButtonImages();
    strip_ = videowin::MakeStripBitmap();
    nameLabel_ = new UStatic(this, IDC_NAME, wxDefaultPosition, wxSize(80, 16));
    nameLabel_->SetForegroundColour(wxColour(236, 240, 246));
    nameLabel_->SetBackgroundColour(kStripColour);
    slider_ = new videowin::VolumeSlider(this, IDC_VOLUME, wxDefaultPosition, wxSize(kSliderWidth, 16));
    slider_->SetBackgroundColour(kStripColour);
    slider_->SetRange(0, videowin::LevelMeter::kMaxVolume);
    slider_->SetValue(100);
    // The slider position is used as the volume unchanged, from 0 to kMaxVolume.
    slider_->OnReleased([this](int position) { media_->SetVolume(position); });
    slider_->SetToolTip(wxString::FromUTF8(GetLangText(kTips, "VolControl")));
    for (int i = 0; i < 6; ++i) {
        buttons_[i] =
            new CIconButton(this, kButtonIds[i], wxDefaultPosition, wxSize(kButtonWidth, kStripHeight));
        buttons_[i]->SetBackgroundColour(kStripColour);
        // The buttons share one image list, which images_ goes on owning.
        buttons_[i]->SetImageList(images_.get());
    }
    // Needs all six buttons, as it uses the result of Button() unchecked.
    UpdateButtonImages();
}

// Gives null for an id outside kButtonIds. The callers here use the result directly, so they may
// pass only ids from that table.
CIconButton* CSmallVideo::Button(int id) const {
    for (int i = 0; i < 6; ++i)
        if (kButtonIds[i] == id) return buttons_[i];
    return nullptr;
}

// Chooses pictures and tips from the current mute, video and zoom state. It keeps no state of its
// own, so it has to run again after each change of one of them.
void CSmallVideo::UpdateButtonImages() {
    auto set = [this](int id, int normal, int hover, const LangKey& tip) {
        CIconButton* b = Button(id);
        b->SetImages(normal, hover);
        b->SetToolTip(wxString::FromUTF8(GetLangText(tip)));
    };
    set(IDC_ROOMOUT, 0, 1, LangKey{kTips, "RoomOut"});
    set(IDC_ROOMIN, 2, 3, LangKey{kTips, "RoomIn"});
    set(IDC_CLOSE, 15, 14, LangKey{kTips, "Close"});
    if (media_->AudioMuted())
        set(IDC_STOPAUDIO, 13, 12, LangKey{kTips, "StartAudio"});
    else
        set(IDC_STOPAUDIO, 11, 10, LangKey{kTips, "StopAudio"});
    if (media_->VideoOn())
        set(IDC_STOPVIDEO, 7, 6, LangKey{kTips, "StopVideo"});
    else
        set(IDC_STOPVIDEO, 9, 8, LangKey{kTips, "StartVideo"});
    if (zoomed_)
        set(IDC_FULLSCREEN, 16, 17, LangKey{kTips, "FullScreen"});
    else
        set(IDC_FULLSCREEN, 4, 5, LangKey{kTips, "FullScreen"});
}

// The buttons and the slider keep to the bottom-right corner, the name follows the left and right edges.
void CSmallVideo::PlaceControls() {
    const wxSize size = GetClientSize();
    const int y = size.y - kStripHeight;
    // With a client area of 320 by 258 the strip starts at y 240 and the buttons at x 222, the
    // last ending at 318. The slider then takes 164 to 220 and the name 4 to 162. In a narrow
    // window the name shrinks to nothing first.
    int x = size.x - 6 * kButtonWidth - 2;
    for (int i = 0; i < 6; ++i) buttons_[i]->SetSize(x + i * kButtonWidth, y, kButtonWidth, kStripHeight);
    slider_->SetSize(x - kSliderWidth - 2, y + 1, kSliderWidth, kStripHeight - 2);
    nameLabel_->SetSize(4, y + 1, std::max(0, x - kSliderWidth - 8), kStripHeight - 2);
    Refresh(false);
}

// 320 by 258 is a 320 by 240 picture plus the 18 rows of the strip. The handle tells the media
// where to send its messages.
void CSmallVideo::Open(uint32_t user) {
    SetSize(kOpenWidth, kOpenHeight);
    media_->Open(user, handle_);
}

void CSmallVideo::SetUserName(const std::string& name, int codePage) {
    name_ = name;
    codePage_ = codePage;
    nameLabel_->SetCodePage(codePage);
    nameLabel_->SetText(name.c_str());
    // The display gets the name only in mode 2. SetDisplayMode hands over the stored one on
    // entering that mode, so name and mode may be set in either order.
    if (displayMode_ == 2) display_->SetName(name_, codePage_);
}

void CSmallVideo::SetDisplayMode(int mode) {
    displayMode_ = mode;
    if (mode == 2) display_->SetName(name_, codePage_);
    display_->SetOverlay(mode == 2);
    display_->Refresh(false);
}

void CSmallVideo::ShowControls(bool show) {
    controlsShown_ = show;
    for (CIconButton* b : buttons_) b->Show(show);
    nameLabel_->Show(show);
    slider_->Show(show);
    // The window keeps its size, so hiding the strip gives its 18 rows to the picture area.
    // Showing it again replaces whatever bottom margin SetMargins had set.
    margins_.bottom = show ? kStripHeight : 0;
    LayoutVideo();
    Refresh();
}

void CSmallVideo::SetMargins(int top, int bottom, int left, int right) {
    // A change of the bottom margin changes the window height by the same amount, so the picture
    // area keeps its height: from 18 to 0, a window 258 high becomes 240.
    const int grow = bottom - margins_.bottom;
    // Stored before SetSize, whose size event runs LayoutVideo with these margins.
    margins_ = {top, bottom, left, right};
    if (grow) {
        const wxSize size = GetSize();
        SetSize(size.x, size.y + grow);
    }
    LayoutVideo();
}

// Moves only the display, never the window itself, so the size handler can call it without setting
// off another resize.
void CSmallVideo::LayoutVideo() {
    const wxSize size = GetSize();
    displayRect_ =
        videowin::PicturePlace(size.x, size.y, margins_, videoWidth_, videoHeight_, display_ != nullptr);
    if (display_) {
        display_->SetSize(displayRect_.x, displayRect_.y, displayRect_.w, displayRect_.h);
        // The last picture again, at the new size.
        Redraw();
    }
    Refresh(false);
    // Paints at once instead of waiting for the event loop.
    Update();
}

// The drawer may not exist yet, and a hidden window is not presented; the display itself must
// exist.
void CSmallVideo::Redraw() {
    if (display_->Drawer()) display_->Drawer()->OnMove();
    if (IsShownOnScreen()) display_->Present();
}

void CSmallVideo::DisableCloseButton(bool disable) {
    Button(IDC_CLOSE)->Enable(!disable);
}

void CSmallVideo::DisableFullScreenButton(bool disable) {
    Button(IDC_FULLSCREEN)->Enable(!disable);
}

// Affects the two buttons only: the core's audio state message still mutes and unmutes while they
// are disabled.
void CSmallVideo::DisableMediaButtons(bool disable) {
    Button(IDC_STOPAUDIO)->Enable(!disable);
    Button(IDC_STOPVIDEO)->Enable(!disable);
}

// The strip: the bitmap's first ten columns at the left, its last ten at the right, column 10 stretched
// between; the rest of the window is the picture's black.
void CSmallVideo::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    // With the controls hidden the whole background stays black.
    if (!controlsShown_) return;
    const wxSize size = GetClientSize();
    const int y = size.y - kStripHeight;
    wxMemoryDC src(strip_);
    dc.Blit(0, y, 10, kStripHeight, &src, 0, 0);
    // For a width of 320, column 10 is stretched over 300 pixels; below 20 the middle part is
    // empty.
    dc.StretchBlit(10, y, std::max(0, size.x - 20), kStripHeight, &src, 10, 0, 1, kStripHeight);
    dc.Blit(size.x - 10, y, 10, kStripHeight, &src, 7, 0);
    // Releases strip_ from the memory DC, as a bitmap can be selected into only one at a time.
    src.SelectObject(wxNullBitmap);
    nameLabel_->Refresh(false);
}
