/*
 * Converts between mouse x and a value in the range, and paints the track, level bar and thumb
 * from the same scale. A press captures the mouse, and motion moves the thumb only during that
 * capture; the callback gets the value once, on release. Setting the value from code repaints
 * without calling it.
 */
#include "videowin/VolumeSlider.h"

#include <wx/dcbuffer.h>

#include <algorithm>

namespace videowin {

namespace {
// Pixels kept free at both ends, so the thumb, 3 pixels to either side of its position, is not cut
// off.
constexpr int kInset = 4;
}

VolumeSlider::VolumeSlider(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &VolumeSlider::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        CaptureMouse();
        MoveTo(e.GetX());
    });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        if (HasCapture()) MoveTo(e.GetX());
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
        if (!HasCapture()) return;
        ReleaseMouse();
        if (released_) released_(value_);
    });
    // wxWidgets requires a capturing window to handle this event; such a drag ends without the
    // callback.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
}

void VolumeSlider::SetRange(int low, int high) {
    low_ = low;
    // At least one wide, since XOf divides by the range.
    high_ = std::max(high, low + 1);
    Refresh();
}

void VolumeSlider::SetValue(int value) {
    value_ = std::clamp(value, low_, high_);
    Refresh();
}

void VolumeSlider::SetSelEnd(int end) {
    selEnd_ = std::clamp(end, low_, high_);
    Refresh();
}

int VolumeSlider::XOf(int value) const {
    const int span = std::max(1, GetClientSize().x - 2 * kInset);
    // For example, 308 pixels wide gives span 300; with range 0 to 150, value 100 lands at 4 + 100
    // * 300 / 150 = 204.
    return kInset + (value - low_) * span / (high_ - low_);
}

void VolumeSlider::MoveTo(int x) {
    const int span = std::max(1, GetClientSize().x - 2 * kInset);
    // The inverse of XOf; positions beyond the track's ends are clamped by SetValue.
    SetValue(low_ + (x - kInset) * (high_ - low_) / span);
}

void VolumeSlider::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    // The parent's strip shows through: the slider paints the same dark band.
    dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : wxColour(50, 56, 66)));
    dc.Clear();
    const int mid = size.y / 2;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(28, 30, 36)));
    dc.DrawRectangle(kInset, mid - 3, size.x - 2 * kInset, 6);
    if (selEnd_ > low_) {
        // Levels above 100 turn the bar from green to red.
        dc.SetBrush(wxBrush(selEnd_ > 100 ? wxColour(236, 96, 64) : wxColour(90, 200, 110)));
        dc.DrawRectangle(kInset, mid - 3, XOf(selEnd_) - kInset, 6);
    }
    const int x = XOf(value_);
    dc.SetBrush(wxBrush(wxColour(226, 230, 238)));
    dc.SetPen(wxPen(wxColour(120, 128, 140)));
    dc.DrawRectangle(x - 3, mid - 6, 6, 12);
}

}  // namespace videowin
