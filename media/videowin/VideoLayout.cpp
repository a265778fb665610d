/*
 * Arranges a list of windows inside one parent rectangle, as a grid or around a focus window. The
 * cells come from the videowin rules; the methods here match them to windows, so SetParent has to
 * come first, and without a parent both arrangements return -1.
 */
#include "videowin/VideoLayout.h"

#include <algorithm>

#include "videowin/VideoLayoutRules.h"

namespace {

videowin::Rect Area(const wxRect& r) {
    return {r.x, r.y, r.width, r.height};
}

}  // namespace

void VideoLayout::SetParent(wxWindow* parent, std::optional<wxRect> rect) {
    parent_ = parent;
    // The client area is read once, so a resized parent needs another call.
    rect_ = rect ? *rect : (parent ? wxRect(parent->GetClientSize()) : wxRect());
}

void VideoLayout::Place(wxWindow* window, const wxRect& cell) {
    // Cell coordinates are relative to parent_, so a window from elsewhere is moved there first.
    if (window->GetParent() != parent_) window->Reparent(parent_);
    window->SetSize(cell);
    window->Refresh();
}

int VideoLayout::ArrangeGrid(int extraWidth, int extraHeight, int aspectX, int aspectY) {
    if (!parent_) return -1;
    const auto cells = videowin::GridCells(static_cast<int>(windows_.size()), Area(rect_), extraWidth,
                                           extraHeight, aspectX, aspectY);
    for (size_t i = 0; i < cells.size() && i < windows_.size(); ++i)
        Place(windows_[i], wxRect(cells[i].x, cells[i].y, cells[i].w, cells[i].h));
    return 0;
}

int VideoLayout::ArrangeWithFocus(wxWindow* focus, int span, int column, int row, int extraWidth,
                                  int extraHeight, int aspectX, int aspectY) {
    if (!parent_) return -1;
    std::vector<wxWindow*> others;
    for (wxWindow* w : windows_)
        if (w != focus) others.push_back(w);
    const auto cells = videowin::FocusCells(static_cast<int>(others.size()), Area(rect_), span, column, row,
                                            extraWidth, extraHeight, aspectX, aspectY);
    if (focus && !cells.empty()) Place(focus, wxRect(cells[0].x, cells[0].y, cells[0].w, cells[0].h));
    // Cell 0 belongs to the focus, so the others start at cell 1; with a null focus cell 0 stays
    // empty.
    for (size_t i = 0; i + 1 < cells.size() && i < others.size(); ++i)
        Place(others[i], wxRect(cells[i + 1].x, cells[i + 1].y, cells[i + 1].w, cells[i + 1].h));
    return 0;
}
