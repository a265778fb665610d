#pragma once
// CDrawDisp: the picture area of a video window. It owns one drawer and turns WM_VIDEOSIZE and
// WM_VIDEOFRAME into drawing, converting camera formats to the drawer's, and draws the name overlay.
#include <wx/font.h>
#include <wx/window.h>

#include <memory>
#include <string>

#include "display/DIBitsDrawer.h"
#include "msg/MessageRegistry.h"
#include "video/VideoFormats.h"

namespace display {

class CDrawDisp : public wxWindow {
public:
    // stretch: the stretching drawer (the "dx_draw" setting), else the scaling one; screenBits as there.
    CDrawDisp(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, bool stretch,
              int screenBits = 0);
    ~CDrawDisp() override;

    // The drawer rebuilt for width x height, cleared; its bit count.
    int SetVideoSize(int width, int height);
    // 0; -1 when the drawer's buffer cannot be locked.
    int OnFrame(const video::VideoPicture* picture, uint32_t format);
    void Clear();
    using wxWindow::SetName;
    void SetName(const std::string& text, int codePage);
    void SetOverlay(bool on) { overlayOn_ = on; }
    void Present();
    // The target that WM_VIDEOSIZE and WM_VIDEOFRAME are sent to (both answered with 1).
    plat::ui::Hwnd Target() const { return target_; }
    CDIBitsDrawer* Drawer() { return drawer_.get(); }

private:
    void DrawOverlay();
    void OnPaint(wxPaintEvent& event);

    std::unique_ptr<CDIBitsDrawer> drawer_;
    wxString name_;
    wxFont nameFont_;
    bool overlayOn_ = false;
    plat::ui::Hwnd target_;
};

}  // namespace display
