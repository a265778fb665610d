/*
 * Runs the full-screen window's commands, which arrive from its pop-up menu, the Escape key or a
 * direct call and all end in OnCommand. The window keeps the view choices itself and leaves the
 * layout work to the callbacks in its links, each of which may be empty. A right click first
 * records which video window it concerns, and the menu is then built afresh from that state.
 */
#include "videowin/MainVideoDialog.h"

#include "base/LangText.h"
#include "videowin/SmallVideo.h"

CMainVideoDialog::CMainVideoDialog(wxWindow* owner, Links links)
    : wxFrame(owner, wxID_ANY, wxString(), wxDefaultPosition, wxSize(640, 480),
              wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT),
      links_(std::move(links)) {
    SetBackgroundColour(*wxBLACK);
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent&) { OnRightClick(nullptr, 0); });
    // Menu ids are the commands less 30000, so this range is 2843 to 2877 and the handler adds the
    // offset back. Ids inside the range that belong to no command end in OnCommand's default case.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent& e) { OnCommand(e.GetId() + kMenuIdOffset); },
        ID_MAIN_PLACE - kMenuIdOffset, ID_AUDIO - kMenuIdOffset);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE)
            OnCommand(ID_LEAVE);
        else
            e.Skip();
    });
    // The event is not skipped, so the toolkit's default handler does not destroy the frame and it
    // can be shown again.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
}

// current_ is a plain pointer that owns nothing. A video window must be forgotten before it is
// destroyed, or the audio command would call into a dead object.
void CMainVideoDialog::Forget(CSmallVideo* window) {
    if (current_ == window) current_ = nullptr;
}

void CMainVideoDialog::OnCommand(int id) {
    switch (id) {
        case ID_MAIN_PLACE:
        case ID_TILED:
            mainPlaceMode_ = id == ID_MAIN_PLACE;
            if (links_.relayoutFullScreen) links_.relayoutFullScreen();
            break;
        case ID_SHOW_LOCAL:
            showLocal_ = !showLocal_;
            // The preview is handed back only when it has just been switched off, and before the
            // relayout, so the new layout is made with the preview already returned.
            if (!showLocal_ && links_.putLocalBack) links_.putLocalBack();
            if (links_.relayoutFullScreen) links_.relayoutFullScreen();
            break;
        case ID_AUDIO:
            if (current_) current_->ToggleAudio(true);
            break;
        case ID_LEAVE:
            if (links_.leaveFullScreen) links_.leaveFullScreen();
            Hide();
            break;
        default:
            break;
    }
}

void CMainVideoDialog::OnRightClick(CSmallVideo* from, unsigned flags) {
    // Both conditions must hold for the audio item to have a target; any other click clears the
    // previous one, so the command cannot act on a user chosen earlier.
    if (from && flags == kForwardedMarker) {
        current_ = from;
        audioEnabled_ = true;
        audioChecked_ = from->Media().AudioMuted();
    } else {
        current_ = nullptr;
        audioEnabled_ = false;
        audioChecked_ = false;
    }
    // The target and audio state are updated even while the window is hidden; only the menu is
    // held back.
    if (!IsShown()) return;
    std::unique_ptr<wxMenu> menu = MakeMenu();
    PopupMenu(menu.get());
}

std::unique_ptr<wxMenu> CMainVideoDialog::MakeMenu() const {
    static constexpr char kMenu[] = "VideoMenu";
    auto text = [](const LangKey& key) { return wxString::FromUTF8(GetLangText(key)); };
    constexpr int k = kMenuIdOffset;
    auto menu = std::make_unique<wxMenu>();
    // Adjacent radio items form one group in wxWidgets, so these two must stay next to each other
    // to exclude one another.
    menu->AppendRadioItem(ID_MAIN_PLACE - k, text(LangKey{kMenu, "MainPlaceView"}))->Check(mainPlaceMode_);
    menu->AppendRadioItem(ID_TILED - k, text(LangKey{kMenu, "TiledView"}))->Check(!mainPlaceMode_);
    menu->AppendCheckItem(ID_SHOW_LOCAL - k, text(LangKey{kMenu, "ShowLocal"}))->Check(showLocal_);
    menu->AppendCheckItem(ID_AUDIO - k, text(LangKey{kMenu, "MuteUser"}))->Check(audioChecked_);
    menu->Enable(ID_AUDIO - k, audioEnabled_);
    menu->AppendSeparator();
    menu->Append(ID_LEAVE - k, text(LangKey{kMenu, "LeaveFullScreen"}));
    return menu;
}
