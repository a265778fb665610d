#pragma once
// CNotifyIcon: the program's tray icon over wxTaskBarIcon. A right click opens the tray menu (log in, go
// offline, exit), a double click restores the main window. Where the desktop has no tray the program
// works without it and says so once in the log.
#include <memory>

#include "ShellNotifyIcon.h"

class wxTopLevelWindow;
class wxMenu;
class wxTaskBarIcon;

class CNotifyIcon : public CShellNotifyIcon {
public:
    // window: the main window; makeMenu builds the tray menu, whose commands go to the main window.
    CNotifyIcon(wxTopLevelWindow& window, std::function<wxMenu*()> makeMenu);
    ~CNotifyIcon() override;
    int OnRButtonDown() override;
    int OnLButtonDblClk() override;

protected:
    bool AddToTray() override;
    void RemoveFromTray() override;
    bool ModifyTray() override;

private:
    wxTopLevelWindow& window_;
    std::function<wxMenu*()> makeMenu_;
    std::unique_ptr<wxTaskBarIcon> icon_;
    bool saidNoTray_ = false;
};
