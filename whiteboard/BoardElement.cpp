/*
 * Holds one item of a board in either of two forms: a picture in fields of its own, marked by a
 * non-zero pictureCode, or a shape or text as its raw record, read and rewritten in place. MoveBy
 * shifts a shape's points itself and leaves texts and pictures to MoveBoxTo.
 */
#include "BoardElement.h"

#include <algorithm>

namespace scribvel {

BoardElement BoardElement::Picture(uint8_t page, const Key& key, const Rect& rect,
                                   std::shared_ptr<BoardPicture> picture) {
    BoardElement e;
    e.pictureCode = kPicture;
    e.picturePage = page;
    e.pictureKey = key;
    e.pictureRect = rect;
    e.picture = std::move(picture);
    return e;
}

Key BoardElement::GetKey() const {
    if (pictureCode) return pictureKey;
    return ReadKey(&record[Code() == kText ? kTextKeyOffset : kShapeKeyOffset]);
}

std::vector<Point> BoardElement::Points() const {
    std::vector<Point> points;
    if (!IsShape()) return points;
    // The cap keeps a count byte above kPencilPoints from reading past the point slots; other
    // shapes have two points.
    const size_t count =
        Code() == kPencil ? std::min<size_t>(record[kPencilCountOffset], kPencilPoints) : size_t{2};
    for (size_t i = 0; i < count; ++i) points.push_back(ReadPoint(&record[kShapeHeaderSize + 8 * i]));
    return points;
}

Rect BoardElement::Box() const {
    if (pictureCode) return pictureRect;
    if (Code() == kText) return ReadRect(&record[kTextRectOffset]);
    return Rect{};
}

void BoardElement::MoveBy(int dx, int dy) {
    if (IsShape()) {
        const std::vector<Point> points = Points();
        for (size_t i = 0; i < points.size(); ++i)
            WritePoint(&record[kShapeHeaderSize + 8 * i],
                       Point{AddWrap(points[i].x, dx), AddWrap(points[i].y, dy)});
        return;
    }
    Rect r = Box();
    MoveBoxTo(Point{AddWrap(r.left, dx), AddWrap(r.top, dy)});
}

void BoardElement::MoveBoxTo(Point p) {
    Rect r = Box();
    // Keeps the size: a box {10, 10, 74, 58} moved to (30, 0) becomes {30, 0, 94, 48}.
    const Rect moved{p.x, p.y, AddWrap(p.x, r.Width()), AddWrap(p.y, r.Height())};
    if (pictureCode)
        pictureRect = moved;
    else if (Code() == kText)
        WriteRect(&record[kTextRectOffset], moved);
}

}  // namespace scribvel
