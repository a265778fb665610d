#pragma once
// CShellNotifyIcon: a tray icon's record and the turn of its callback messages into one operation per
// mouse or notification event. A subclass puts the icon on a real tray (AddToTray / RemoveFromTray).
#include <cstdint>

#include "msg/MessageRegistry.h"

class CShellNotifyIcon {
public:
    static constexpr uint32_t WM_TRAYNOTIFY = 3024;
    static constexpr uint32_t kMessageFlag = 1, kIconFlag = 2, kTipFlag = 4;

    virtual ~CShellNotifyIcon() = default;

    // Removes any icon of this record from the tray; with a null owner that is all (-1). Otherwise keeps
    // the owner and adds the icon: 0 when it is on a tray.
    int Create(plat::ui::Hwnd owner) {
        if (shown_) RemoveFromTray();
        shown_ = false;
        owner_ = owner;
        if (!owner) return -1;
        flags_ |= kMessageFlag;
        shown_ = AddToTray();
        return shown_ ? 0 : -1;
    }
    uint32_t Flags() const { return flags_; }
    // Sets the record's flags and changes the icon on the tray: 0, or -1 when it is on none.
    int Modify(uint32_t flags) {
        flags_ = flags;
        return shown_ && ModifyTray() ? 0 : -1;
    }
    int AddFlags(uint32_t flags) { return Modify(flags_ | flags); }
    int ToggleFlags(uint32_t flags) { return Modify(flags_ ^ flags); }
    // A picture (owned by the caller, alive while it is set) is kept and the icon flag added; none
    // toggles the icon flag.
    int SetIcon(const void* icon) {
        if (!icon) return ToggleFlags(kIconFlag);
        icon_ = icon;
        return AddFlags(kIconFlag);
    }
    const void* Icon() const { return icon_; }
    plat::ui::Hwnd Owner() const { return owner_; }
    uint64_t Id() const { return reinterpret_cast<uintptr_t>(this); }

    // A callback message: -1 when it is for another icon; else 0 after the operation of the message.
    int OnNotify(uint64_t id, uint32_t message) {
        if (id != Id()) return -1;
        switch (message) {
            case 512:
                OnMouseMove();
                break;
            case 513:
                OnLButtonDown();
                break;
            case 514:
                OnLButtonUp();
                break;
            case 515:
                OnLButtonDblClk();
                break;
            case 516:
                OnRButtonDown();
                break;
            case 517:
                OnRButtonUp();
                break;
            case 518:
                OnRButtonDblClk();
                break;
            case 519:
                OnMButtonDown();
                break;
            case 520:
                OnMButtonUp();
                break;
            case 521:
                OnMButtonDblClk();
                break;
            case 1024:
                OnSelect();
                break;
            case 1025:
                OnKeySelect();
                break;
            case 1026:
                OnBalloonShow();
                break;
            case 1027:
                OnBalloonHide();
                break;
            case 1028:
                OnBalloonTimeout();
                break;
            case 1029:
                OnBalloonUserClick();
                break;
            default:
                break;
        }
        return 0;
    }

    virtual int OnMouseMove() { return 0; }
    virtual int OnBalloonTimeout() { return 0; }
    virtual int OnBalloonUserClick() { return 0; }
    virtual int OnBalloonShow() { return 0; }
    virtual int OnBalloonHide() { return 0; }
    virtual int OnKeySelect() { return 0; }
    virtual int OnSelect() { return 0; }
    virtual int OnMButtonDblClk() { return 0; }
    virtual int OnMButtonDown() { return 0; }
    virtual int OnMButtonUp() { return 0; }
    virtual int OnRButtonDblClk() { return 0; }
    virtual int OnRButtonUp() { return 0; }
    virtual int OnRButtonDown() { return 0; }
    virtual int OnLButtonDblClk() { return 0; }
    virtual int OnLButtonUp() { return 0; }
    virtual int OnLButtonDown() { return 0; }

protected:
    // The real tray: true when the icon is on one.
    virtual bool AddToTray() { return false; }
    virtual void RemoveFromTray() {}
    // The record changed while the icon is on a tray: true when the tray took it.
    virtual bool ModifyTray() { return true; }
    bool shown_ = false;

private:
    plat::ui::Hwnd owner_;
    uint32_t flags_ = 0;
    const void* icon_ = nullptr;
};
