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
        AppLogger::Instance().Write("no system tray: the program runs without its tray icon.", 3);
        return false;
    }
    icon_ = std::make_unique<wxTaskBarIcon>();
    icon_->Bind(wxEVT_TASKBAR_RIGHT_DOWN, [this](wxTaskBarIconEvent&) { OnNotify(Id(), 516); });
    icon_->Bind(wxEVT_TASKBAR_LEFT_DCLICK, [this](wxTaskBarIconEvent&) { OnNotify(Id(), 515); });
    icon_->Bind(wxEVT_TASKBAR_MOVE, [this](wxTaskBarIconEvent&) { OnNotify(Id(), 512); });
    return icon_->SetIcon(window_.GetIcon(), window_.GetTitle());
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
