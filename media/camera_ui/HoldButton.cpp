/*
 * Draws a push button and reports its press and its release as two separate callbacks. The mouse
 * is captured on the press, so the release arrives even when the pointer has left the button. Both
 * the button-up event and a lost capture end the hold, and the down flag makes sure that only one
 * of them reports it.
 */
#include "camera_ui/HoldButton.h"

#include <wx/dcbuffer.h>

CHoldButton::CHoldButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                         const wxSize& size)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE) {
    SetLabel(label);
    // wxAutoBufferedPaintDC needs this style; the paint handler then draws the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CHoldButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) {
        if (!IsEnabled()) return;
        CaptureMouse();
        Press();
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
        // wxWidgets asserts when a window without the capture releases it, so this is tested
        // first.
        if (HasCapture()) ReleaseMouse();
        if (down_) Release();
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        // The system can take the capture away without a button-up event; the hold still has to
        // end, or whatever the press started would go on.
        if (down_) Release();
    });
}

void CHoldButton::Press() {
    down_ = true;
    Refresh();
    if (press_) press_();
}

void CHoldButton::Release() {
    // Cleared before the callback, so an event arriving during it does not report a second
    // release.
    down_ = false;
    Refresh();
    if (release_) release_();
}

void CHoldButton::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    const bool enabled = IsEnabled();
    const wxColour face =
        !enabled ? wxColour(214, 216, 220) : (down_ ? wxColour(72, 112, 168) : wxColour(236, 240, 246));
    dc.SetBrush(wxBrush(face));
    dc.SetPen(wxPen(enabled ? wxColour(110, 124, 146) : wxColour(180, 184, 190)));
    dc.DrawRoundedRectangle(0, 0, size.x, size.y, 4);
    dc.SetTextForeground(!enabled ? wxColour(160, 164, 170) : (down_ ? *wxWHITE : wxColour(30, 40, 56)));
    dc.SetFont(GetFont().Bold());
    const wxSize text = dc.GetTextExtent(GetLabel());
    // Centres the label and moves it one pixel right and down while pressed: a 20 pixel text on a
    // 60 pixel button starts at x = 20, or 21 when down.
    dc.DrawText(GetLabel(), (size.x - text.x) / 2 + (down_ ? 1 : 0), (size.y - text.y) / 2 + (down_ ? 1 : 0));
}
