#pragma once
// CHandDlg: the pointer window, a small top-most window in the shape of "hand.bmp" (white is see-through)
// that marks on the own screen the spot a viewer of the own screen broadcast points at. Pointer positions
// (WM_POINTERPOS) move it only while a broadcast is being shown; it can be dragged by any point.
#include <wx/gdicmn.h>

#include "controls/FlashDialog.h"
#include "msg/MessageRegistry.h"

class CHandDlg : public BitmapWindow {
public:
    static constexpr uint32_t kTransparent = 0xFFFFFF;

    CHandDlg();
    ~CHandDlg() override;
    plat::ui::Hwnd Handle() const { return handle_; }

    // The screen broadcast starts (the window shows at (-100, -100), out of sight) or stops (it hides).
    void SetBroadcasting(bool on);
    bool IsBroadcasting() const { return broadcasting_; }
    // WM_POINTERPOS: moves to the position, keeping the size, and stays on top; ignored while no
    // broadcast is being shown.
    void OnPointerPos(plat::ui::LPARAM position);
    // x in the low 16 bits of position, y in the high 16 bits, both signed.
    static wxPoint PointerPosition(plat::ui::LPARAM position);

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    plat::ui::Hwnd handle_;
    bool broadcasting_ = false;
    wxPoint grip_;  // the mouse's offset in the window while it is dragged
};
