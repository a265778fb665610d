#pragma once
// Which element of a page lies under a board point (the select and delete tools), and the extent of a
// whole pencil stroke.
#include <cstddef>
#include <vector>

#include "BoardElement.h"

namespace scribvel {

// The result of a pick: all zero when nothing was hit. found is 1 for a hit, or the number of pencil
// parts of a stroke.
struct Selection {
    size_t position = 0;
    uint8_t found = 0;
    uint8_t code = 0;
    Rect rect;
    uint8_t page = 0;
    Key key;
};

// Distance below 4 to either end point or to the unbounded line through both (a point on the
// extension beyond an end also hits); for a zero-length line the distance to the point.
bool HitLine(Point p, Point a, Point b);
// Whether p hits element e by the rules of its kind.
bool HitElement(const BoardElement& e, Point p);
// The newest element of the page under p.
Selection PickAt(const std::vector<BoardElement>& page, Point p);
// The stroke around the pencil part at position: adjacent pencil parts of which all but the last hold 20
// points; its bounding box grown by 12 on the left, top and right and by 13 at the bottom.
Selection StrokeBounds(const std::vector<BoardElement>& page, size_t position);

}  // namespace scribvel
