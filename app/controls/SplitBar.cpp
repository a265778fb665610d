/*
 * Drags the bar with three mouse events: a press stores the grip offset and captures the mouse,
 * motion passes a new top to MoveTo, and a release or a lost capture sets grab_ to -1.
 */
#include "controls/SplitBar.h"

#include "controls/ControlRules.h"

CSplitBar::CSplitBar(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, kId, pos, size, wxBORDER_NONE) {
    SetCursor(wxCursor(wxCURSOR_SIZENS));
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION}) Bind(type, &CSplitBar::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { grab_ = -1; });
}

void CSplitBar::SetLimits(int top, int bottom) {
    top_ = top;
    bottom_ = bottom;
}

void CSplitBar::MoveTo(int y) {
    const wxRect r = GetRect();
    const int top = ClampSplitBarTop(y, r.height, GetParent()->GetClientSize().y, top_, bottom_);
    // A clamped top equal to the present one ends here, so onMoved runs only after a real change.
    if (top == r.y) return;
    Move(r.x, top);
    if (onMoved) onMoved();
}

void CSplitBar::OnMouse(wxMouseEvent& event) {
    if (event.LeftDown()) {
        grab_ = event.GetY();
        CaptureMouse();
    } else if (event.LeftUp()) {
        if (HasCapture()) ReleaseMouse();
        grab_ = -1;
    } else if (event.Dragging() && grab_ >= 0) {
        // The event's y is relative to the bar: with the bar at 100, gripped at 2 and the mouse at
        // 7, the top asked for is 105.
        MoveTo(GetPosition().y + event.GetY() - grab_);
    }
}
