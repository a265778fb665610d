#pragma once
// One element of a page: shapes and texts kept in their wire form, pictures in their local form with the
// decoded picture. Accessors read the wire fields; moving writes them back.
#include <memory>
#include <vector>

#include "BoardCanvas.h"
#include "BoardRecords.h"

namespace scribvel {

struct BoardElement {
    Bytes record;  // shapes: 28 + payload bytes; texts: as received, or 2,144 bytes when made here
    // Pictures (code 23) only.
    uint8_t pictureCode = 0;
    uint8_t picturePage = 0;
    Key pictureKey;
    Rect pictureRect;
    std::shared_ptr<BoardPicture> picture;

    static BoardElement Picture(uint8_t page, const Key& key, const Rect& rect,
                                std::shared_ptr<BoardPicture> picture);

    uint8_t Code() const { return pictureCode ? pictureCode : record[0]; }
    uint8_t Page() const { return pictureCode ? picturePage : record[1]; }
    bool IsShape() const { return Code() >= kPencil && Code() <= kFilledRectangle; }
    Key GetKey() const;
    // Shapes: their points (1 to 20 for a pencil part, else the two end points).
    std::vector<Point> Points() const;
    // Texts and pictures: their rectangle.
    Rect Box() const;
    void MoveBy(int dx, int dy);
    void MoveBoxTo(Point topLeft);
};

}  // namespace scribvel
