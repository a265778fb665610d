#pragma once
// Rectangles and points of the screen-sharing server, in screen pixels (right and bottom exclusive).
#include <algorithm>

struct ScrPoint {
    int x = 0;
    int y = 0;
};

struct ScrRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const ScrRect&) const = default;

    // The part of this rectangle inside `bounds` (empty when they do not meet).
    ScrRect ClippedTo(const ScrRect& bounds) const {
        ScrRect r{std::max(left, bounds.left), std::max(top, bounds.top), std::min(right, bounds.right),
                  std::min(bottom, bounds.bottom)};
        if (r.IsEmpty()) return {};
        return r;
    }
    // True when the rectangle is non-empty and lies wholly inside (0, 0, width, height).
    bool InsideFrame(int width, int height) const {
        return !IsEmpty() && left >= 0 && top >= 0 && right <= width && bottom <= height;
    }
};

// The order in which rectangle lists are sorted and merged: by top edge only.
inline bool RectTopBefore(const ScrRect& a, const ScrRect& b) {
    return a.top < b.top;
}
