#pragma once
// VideoLayout: arranges video windows inside a parent, as a grid of equal cells or with one focus window
// spanning several cells and the others around it.
#include <wx/window.h>

#include <optional>
#include <vector>

class VideoLayout {
public:
    // The parent's client rectangle unless one is given.
    void SetParent(wxWindow* parent, std::optional<wxRect> rect = std::nullopt);
    void Add(wxWindow* window) { windows_.push_back(window); }
    void Clear() { windows_.clear(); }
    // 0, or -1 without a parent.
    int ArrangeGrid(int extraWidth, int extraHeight, int aspectX, int aspectY);
    int ArrangeWithFocus(wxWindow* focus, int span, int column, int row, int extraWidth, int extraHeight,
                         int aspectX, int aspectY);

private:
    void Place(wxWindow* window, const wxRect& cell);
    wxWindow* parent_ = nullptr;
    wxRect rect_;
    std::vector<wxWindow*> windows_;
};
