/*
 * Finds the element under a point by walking a page from its last element to its first and testing
 * each by the geometry of its kind. PickAt asks HitElement, which uses the line, rectangle and
 * ellipse tests, and passes a pencil hit to StrokeBounds to widen it to the stroke. Coordinates
 * can be any 32-bit value, so differences and margins are computed in double or 64 bits.
 */
#include "HitTest.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace scribvel {

namespace {

constexpr double kLineReach = 4;
constexpr double kPencilReach = 8;
constexpr int kOutlineBand = 4;
constexpr int kThin = 9;

double Distance(Point a, Point b) {
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

Rect Ordered(Point a, Point b) {
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// A negative by shrinks the rectangle, and a small one may come out reversed, in which case InRect
// and InEllipse contain no point.
Rect Grown(const Rect& r, int by) {
    return Rect{Saturate(int64_t{r.left} - by), Saturate(int64_t{r.top} - by),
                Saturate(int64_t{r.right} + by), Saturate(int64_t{r.bottom} + by)};
}

// Right and bottom edges are excluded, so an empty rectangle is not hit.
bool InRect(const Rect& r, Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool InEllipse(const Rect& r, Point p) {
    const double rx = (static_cast<double>(r.right) - r.left) / 2,
                 ry = (static_cast<double>(r.bottom) - r.top) / 2;
    // Also prevents division by zero for flat boxes.
    if (rx <= 0 || ry <= 0) return false;
    const double cx = (static_cast<double>(r.left) + r.right) / 2,
                 cy = (static_cast<double>(r.top) + r.bottom) / 2;
    const double u = (p.x - cx) / rx, v = (p.y - cy) / ry;
    return u * u + v * v <= 1;
}

// Outlines: inside the figure grown by 4 and not inside it shrunk by 4; a figure 9 pixels or less across
// is taken as the segment through its middle.
template <class Inside>
bool HitOutline(Point a, Point b, Point p, Inside inside) {
    // Shrinking such a narrow figure by 4 on both sides would leave almost no inside. With x from
    // 10 to 18 the test runs against a vertical line at x = 14.
    if (std::abs(static_cast<double>(a.x) - b.x) <= kThin) {
        const int x = static_cast<int>((int64_t{a.x} + b.x) / 2);
        return HitLine(p, Point{x, a.y}, Point{x, b.y});
    }
    if (std::abs(static_cast<double>(a.y) - b.y) <= kThin) {
        const int y = static_cast<int>((int64_t{a.y} + b.y) / 2);
        return HitLine(p, Point{a.x, y}, Point{b.x, y});
    }
    const Rect r = Ordered(a, b);
    // For a rectangle with x from 100 to 200, at mid-height, the left band covers 96 to 103 and
    // the right band 196 to 203.
    return inside(Grown(r, kOutlineBand), p) && !inside(Grown(r, -kOutlineBand), p);
}

}  // namespace

bool HitLine(Point p, Point a, Point b) {
    double d = std::min(Distance(p, a), Distance(p, b));
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double length = std::hypot(dx, dy);
    // The cross product divided by the length is the perpendicular distance: for a line (0,0) to
    // (10,0) and p (5,3) it is 30 / 10 = 3, a hit. A distance of exactly 4 misses.
    if (length > 0)
        d = std::min(
            d,
            std::abs(dy * (static_cast<double>(p.x) - a.x) - dx * (static_cast<double>(p.y) - a.y)) / length);
    return d < kLineReach;
}

bool HitElement(const BoardElement& e, Point p) {
    const uint8_t code = e.Code();
    if (code == kText || code == kPicture) return InRect(e.Box(), p);
    const std::vector<Point> pts = e.Points();
    switch (code) {
        case kPencil:
            // Only the stored points count, not the segments between them.
            return std::any_of(pts.begin(), pts.end(),
                               [&](Point q) { return Distance(p, q) <= kPencilReach; });
        case kLine:
            return HitLine(p, pts[0], pts[1]);
        case kEllipse:
            return HitOutline(pts[0], pts[1], p, InEllipse);
        case kRectangle:
            return HitOutline(pts[0], pts[1], p, InRect);
        case kFilledEllipse:
            return InEllipse(Ordered(pts[0], pts[1]), p);
        case kFilledRectangle:
            return InRect(Ordered(pts[0], pts[1]), p);
        default:
            return false;
    }
}

Selection PickAt(const std::vector<BoardElement>& page, Point p) {
    // Testing before decrementing lets the unsigned index reach 0 and handles an empty page.
    for (size_t i = page.size(); i-- > 0;) {
        const BoardElement& e = page[i];
        if (!HitElement(e, p)) continue;
        if (e.Code() == kPencil) return StrokeBounds(page, i);
        Selection s;
        s.position = i;
        s.found = 1;
        s.code = e.Code();
        if (e.IsShape()) {
            const std::vector<Point> pts = e.Points();
            // The end points are kept in drawing order, so left may exceed right.
            s.rect = Rect{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
        } else {
            s.rect = e.Box();
        }
        s.page = e.Page();
        s.key = e.GetKey();
        return s;
    }
    return Selection{};
}

// The position must be that of a pencil part. Parts are joined by adjacency and point count,
// without comparing keys: with counts 20, 20, 7, 5, a hit on any of the first three selects those
// three, and the 7 ends the stroke.
Selection StrokeBounds(const std::vector<BoardElement>& page, size_t position) {
    auto fullPencil = [&](size_t i) {
        return page[i].Code() == kPencil && page[i].Points().size() == static_cast<size_t>(kPencilPoints);
    };
    size_t last = position;
    while (fullPencil(last) && last + 1 < page.size() && page[last + 1].Code() == kPencil) ++last;
    size_t first = position;
    while (first > 0 && fullPencil(first - 1)) --first;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (size_t i = first; i <= last; ++i)
        for (Point q : page[i].Points()) {
            left = std::min(left, q.x);
            top = std::min(top, q.y);
            right = std::max(right, q.x);
            bottom = std::max(bottom, q.y);
        }
    Selection s;
    s.position = first;
    s.found = static_cast<uint8_t>(last - first + 1);
    s.code = kPencil;
    s.rect = Rect{Saturate(int64_t{left} - 12), Saturate(int64_t{top} - 12), Saturate(int64_t{right} + 12),
                  Saturate(int64_t{bottom} + 13)};
    // Page and key come from the part that was hit, while position names the first part of the
    // stroke.
    s.page = page[position].Page();
    s.key = page[position].GetKey();
    return s;
}

}  // namespace scribvel
