#pragma once
// RFB encoding 5 (Hextile): the rectangle in 16 × 16 tiles, each solid, two-coloured or many-coloured
// with subrectangles, or raw; background and foreground carry over from tile to tile.
#include "scrEncoder.h"

class HextileEncoder : public scrEncoder {
public:
    static constexpr int32_t kEncoding = 5;
    static constexpr int kTile = 16;
    enum : uint8_t {
        kRaw = 1,
        kBackgroundSpecified = 2,
        kForegroundSpecified = 4,
        kAnySubrects = 8,
        kSubrectsColoured = 16
    };

    const char* EncodingLabel() const override { return "Hextile"; }
    // Raw pixels, the header, and a subencoding byte with background and foreground for every tile.
    size_t WorstCaseSize(int width, int height) override;
    size_t EncodeRectInto(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect) override;

private:
    // The tiles of `rect` after the header; 0 when they do not fit into `destSize` bytes.
    template <typename Pixel>
    size_t EncodeTiles(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect);
};
