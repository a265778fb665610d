#include "TrayIcon.h"

#include <wx/menu.h>
#include <wx/taskbar.h>
#include <wx/toplevel.h>

#include <functional>

#include "base/AppLogger.h"

CNotifyIcon::CNotifyIcon(wxTopLevelWindow& window, std::function<wxMenu*()> makeMenu)
    : window_(window), makeMenu_(std::move(makeMenu)) {}

CNotifyIcon::~CNotifyIcon() {
    if (shown_) RemoveFromTray();
}

bool CNotifyIcon::AddToTray() {
    if (!wxTaskBarIcon::IsAvailable()) {
        // Every hide with the min_icon setting comes here again: the log hears it once.
        if (!saidNoTray_)
            AppLogger::Instance().Write("no system tray: the program runs without its tray icon.", 3);
        saidNoTray_ = true;
        return false;
    }
    icon_ = std::make_unique<wxTaskBarIcon>();
    // The tray's mouse messages reach the owner as its WM_TRAYNOTIFY, which hands them back here.
    auto forward = [this](uint32_t message) {
        return [this, message](wxTaskBarIconEvent&) {
            plat::ui::PostMessage(Owner(), WM_TRAYNOTIFY, static_cast<plat::ui::WPARAM>(Id()), message);
        };
    };
    icon_->Bind(wxEVT_TASKBAR_RIGHT_DOWN, forward(516));
    icon_->Bind(wxEVT_TASKBAR_LEFT_DCLICK, forward(515));
    icon_->Bind(wxEVT_TASKBAR_MOVE, forward(512));
    return ModifyTray();
}

bool CNotifyIcon::ModifyTray() {
    if (!icon_) return false;
    // The picture set last, else the main window's.
    const auto* picture = static_cast<const wxIcon*>(Icon());
    const bool own = (Flags() & kIconFlag) != 0 && picture && picture->IsOk();
    return icon_->SetIcon(own ? *picture : window_.GetIcon(), window_.GetTitle());
}

void CNotifyIcon::RemoveFromTray() {
    if (!icon_) return;
    icon_->RemoveIcon();
    icon_->Destroy();
    icon_.release();  // Destroy frees it once its events are done
}

int CNotifyIcon::OnRButtonDown() {
    if (!icon_ || !makeMenu_) return 0;
    window_.Raise();
    // The menu's commands reach the main window as its own menu commands.
    std::unique_ptr<wxMenu> menu(makeMenu_());
    if (menu) {
        menu->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { window_.GetEventHandler()->ProcessEvent(e); });
        icon_->PopupMenu(menu.get());
    }
    return 0;
}

int CNotifyIcon::OnLButtonDblClk() {
    window_.Show();
    window_.Iconize(false);
    window_.Raise();
    window_.SetFocus();
    return 0;
}
