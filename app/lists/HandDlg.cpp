/*
 * Moves a shaped picture window from two sources: pointer messages sent to its own message target,
 * and the user's mouse. Messages count only between SetBroadcasting(true) and
 * SetBroadcasting(false), while a drag runs from left down to left up as long as the mouse stays
 * captured. The message handler holds this, so the destructor destroys the target along with the
 * window.
 */
#include "lists/HandDlg.h"

#include "controls/BitmapRegion.h"
#include "protocol/CoreMessages.h"
#include "sys/Paths.h"

namespace {
constexpr const char* kHandFile = "hand.bmp";
constexpr int kHiddenPlace = -100;
}  // namespace

CHandDlg::CHandDlg() : BitmapWindow(kHandFile, "Pointer", wxFRAME_SHAPED), handle_(plat::ui::CreateTarget()) {
    // Without the file the window has neither shape nor picture.
    wxRegion shape;
    if (RegionFromBitmap((plat::ResourceFolder() / kHandFile).string(), kTransparent, &shape))
        SetShape(shape);
    plat::ui::SetHandler(handle_, WM_POINTERPOS, [this](plat::ui::WPARAM, plat::ui::LPARAM position) {
        OnPointerPos(position);
        return 0;
    });
    Bind(wxEVT_LEFT_DOWN, &CHandDlg::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CHandDlg::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CHandDlg::OnLeftUp, this);
    // wxWidgets asserts when a window that captures the mouse has no handler for its loss; nothing
    // needs resetting here, since OnMotion asks HasCapture.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
}

CHandDlg::~CHandDlg() {
    plat::ui::DestroyTarget(handle_);
}

wxPoint CHandDlg::PointerPosition(plat::ui::LPARAM position) {
    const auto bits = static_cast<uint32_t>(position);
    // The int16_t casts restore the sign: 0xFFFE0064 gives x 100 and y -2.
    return {static_cast<int16_t>(bits & 0xFFFF), static_cast<int16_t>(bits >> 16)};
}

void CHandDlg::SetBroadcasting(bool on) {
    broadcasting_ = on;
    if (on) {
        // Moved before Show, so the window does not reappear where the last broadcast left it.
        Move(kHiddenPlace, kHiddenPlace);
        Show();
        Raise();
    } else {
        Hide();
    }
}

void CHandDlg::OnPointerPos(plat::ui::LPARAM position) {
    if (!broadcasting_) return;
    Move(PointerPosition(position));
    Raise();
}

void CHandDlg::OnLeftDown(wxMouseEvent& event) {
    grip_ = event.GetPosition();
    CaptureMouse();
}

void CHandDlg::OnMotion(wxMouseEvent& event) {
    if (HasCapture() && event.Dragging()) Move(ClientToScreen(event.GetPosition()) - grip_);
}

void CHandDlg::OnLeftUp(wxMouseEvent&) {
    if (HasCapture()) ReleaseMouse();
}
