#pragma once
// What the board model draws onto and decodes pictures with: a drawing surface (the view's off-screen
// bitmap, a saved picture, or a recording stub in tests) and a picture codec. Coordinates are surface
// pixels; colours 0x00BBGGRR.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BoardRecords.h"

namespace scribvel {

// A decoded picture; the board only needs its size.
class BoardPicture {
public:
    virtual ~BoardPicture() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

class BoardCanvas {
public:
    virtual ~BoardCanvas() = default;
    // Pen of width and colour, no fill.
    virtual void Polyline(const std::vector<Point>& points, uint32_t colour, int width) = 0;
    virtual void Line(Point a, Point b, uint32_t colour, int width) = 0;
    // The figure spanned by r (corners in order); filled: a solid brush of the colour and a 1-pixel pen.
    virtual void Ellipse(const Rect& r, uint32_t colour, int width, bool filled) = 0;
    virtual void Rectangle(const Rect& r, uint32_t colour, int width, bool filled) = 0;
    // Lines of UTF-8 text, transparent background; each line's top-left at (x, y + k x the font's height).
    virtual void Text(const LogFont& font, int codePage, const std::vector<std::string>& lines, Point at,
                      uint32_t colour) = 0;
    // The picture stretched into r.
    virtual void Picture(const BoardPicture& picture, const Rect& r) = 0;
    // A dotted one-pixel black frame (the selection) and a one-pixel feedback figure (rubber band).
    virtual void DottedFrame(const Rect& r) = 0;
};

// JPEG in and out. Decode is only handed data whose header dimensions were checked.
class PictureCodec {
public:
    virtual ~PictureCodec() = default;
    virtual std::shared_ptr<BoardPicture> DecodeJpeg(const std::vector<uint8_t>& data) = 0;
    // Empty when the picture cannot be encoded.
    virtual std::vector<uint8_t> EncodeJpeg(const BoardPicture& picture) = 0;
};

// The width and height a JPEG stream's first frame header announces; false when none is found within the
// data. Read without decoding, so that a picture's size is known before any memory is committed to it.
bool JpegDimensions(const std::vector<uint8_t>& data, int* width, int* height);

}  // namespace scribvel
