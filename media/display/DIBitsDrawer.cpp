/*
 * Lends out a context on the presented bitmap and, once it is given back, has the window repaint.
 */
#include "display/DIBitsDrawer.h"

namespace display {

void CDIBitsDrawer::ShowOnWindow() {
    if (window_) window_->Refresh(false);
}

wxDC* CDIBitsDrawer::GetDC() {
    if (!shown_.IsOk()) return nullptr;
    overlay_ = std::make_unique<wxMemoryDC>(shown_);
    return overlay_.get();
}

void CDIBitsDrawer::ReleaseDC(wxDC*) {
    overlay_.reset();
    ShowOnWindow();
}

}  // namespace display
