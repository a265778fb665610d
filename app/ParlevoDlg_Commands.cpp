// The main window's running parts that start once the initialisation is done: timer 1 (the UDP hello,
// once a second while logged in) and the tray icon with its menu.
#include <wx/menu.h>

#include "ParlevoApp.h"
#include "ParlevoDlg.h"
#include "TrayIcon.h"
#include "base/LangText.h"
#include "dialogs/LoginDialog.h"
#include "meeting/MeetingCore.h"

namespace {

constexpr uintptr_t kHelloTimer = 1;
constexpr uint32_t kHelloPeriodMs = 1000;

}  // namespace

void CParlevoDlg::StartCommands() {
    plat::ui::SetTimer(handle_, kHelloTimer, kHelloPeriodMs);

    tray_ = std::make_unique<CNotifyIcon>(*this, [] {
        auto* menu = new wxMenu;
        menu->Append(ID_MENU_LOGIN, "Login");
        menu->Append(ID_MENU_OFFLINE, "OffLine");
        menu->AppendSeparator();
        menu->Append(ID_MENU_EXIT, "Exit");
        return menu;
    });
    tray_->Create(handle_);
    // The tray menu's log-in and offline commands.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            CMeetingCore* core = app_.core.get();
            if (loggedIn_ || !core) return;
            app_.login->DoModal();
            if (loggedIn_) core->RequestMeetingList(core->MeetingState().GetOwnUserId());
        },
        ID_MENU_LOGIN);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            CMeetingCore* core = app_.core.get();
            if (!loggedIn_ || !core) return;
            if (LangMessageBox("MsgMakeSureOffLine", plat::ui::MB_YESNO | plat::ui::MB_ICONQUESTION,
                               handle_) != plat::ui::IDYES)
                return;
            const uint32_t own = core->MeetingState().GetOwnUserId();
            core->OnMediaStopRequest(own, core->MeetingState().GetMeetingId(), CMeetingCore::kMediaAudio);
            core->OnMediaStopRequest(own, core->MeetingState().GetMeetingId(), CMeetingCore::kMediaVideo);
            core->Logout();
        },
        ID_MENU_OFFLINE);
}

void CParlevoDlg::OnCommandTimer(uintptr_t id) {
    CMeetingCore* core = app_.core.get();
    if (id == kHelloTimer && loggedIn_ && core) core->SendUdpHello(core->MeetingState().GetOwnUserId());
}
