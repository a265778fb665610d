#pragma once
// A horizontal bar the user drags up and down between two panes; it keeps its limits from the parent's
// top and bottom and tells its owner when it has moved.
#include <wx/window.h>

#include <functional>

class CSplitBar : public wxWindow {
public:
    enum { kId = 109 };
    CSplitBar(wxWindow* parent, const wxPoint& pos, const wxSize& size);
    // The least distance kept from the parent's top and bottom (-1: none).
    void SetLimits(int top, int bottom);
    // Moves the bar's top towards y (parent coordinates), within the limits, then tells the owner.
    void MoveTo(int y);
    std::function<void()> onMoved;

private:
    void OnMouse(wxMouseEvent&);
    int top_ = -1, bottom_ = -1;
    int grab_ = -1;
};
