// The main window's running parts that start once the initialisation is done: timer 1 (the UDP hello,
// once a second while logged in), the command handlers' dialogs, and the tray icon with its menu.
#include <wx/menu.h>

#include "MainMenuCommands.h"
#include "ParlevoApp.h"
#include "ParlevoDlg.h"
#include "TrayIcon.h"
#include "base/LangText.h"
#include "meeting/ClientConfig.h"
#include "meeting/MeetingCore.h"

namespace {

constexpr uintptr_t kHelloTimer = 1;
constexpr uint32_t kHelloPeriodMs = 1000;

}  // namespace

void CParlevoDlg::StartCommands() {
    plat::ui::SetTimer(handle_, kHelloTimer, kHelloPeriodMs);
    RegisterMeetingDialogs();
    RefreshCommandLabels();

    // The tray menu is the System menu: log in, go offline, exit; its commands are the main menu's.
    tray_ = std::make_unique<CNotifyIcon>(*this, [] {
        auto* menu = new wxMenu;
        menu->Append(kCmdLogin, wxString::FromUTF8(GetLangText("System", "Login")));
        menu->Append(kCmdOffline, wxString::FromUTF8(GetLangText("common", "OffLine")));
        menu->AppendSeparator();
        menu->Append(kCmdExit, wxString::FromUTF8(GetLangText("System", "Exit")));
        return menu;
    });
    plat::ui::SetHandler(handle_, CShellNotifyIcon::WM_TRAYNOTIFY,
                         [this](plat::ui::WPARAM id, plat::ui::LPARAM message) {
                             if (id != 0 && tray_) tray_->OnNotify(id, static_cast<uint32_t>(message));
                             return 0;
                         });
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        OnShowWindow(event.IsShown());
        event.Skip();
    });
}

void CParlevoDlg::OnShowWindow(bool shown) {
    if (!tray_ || app_.Config().min_icon == 0) return;
    if (shown) {
        tray_->Create(plat::ui::Hwnd{});
        return;
    }
    trayPicture_ = GetIcon();
    tray_->SetIcon(&trayPicture_);
    tray_->Create(handle_);
}

void CParlevoDlg::OnCommandTimer(uintptr_t id) {
    CMeetingCore* core = app_.core.get();
    if (id == kHelloTimer && loggedIn_ && core) core->SendUdpHello(core->MeetingState().GetOwnUserId());
}
