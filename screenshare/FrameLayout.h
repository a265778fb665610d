#pragma once
// The geometry of one screen image in memory (packed rows of whole pixels) and the operations between
// two such images that keep a viewer's back buffer in step with the latest grab: change detection in
// 32×32 blocks, copying a rectangle, and moving a rectangle inside one image.
#include <cstddef>
#include <cstdint>

#include "RectRegion.h"
#include "ScrRect.h"

struct FrameLayout {
    static constexpr int kBlockSize = 32;

    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;  // 1, 2 or 4

    int BytesPerRow() const { return width * bytesPerPixel; }
    size_t FrameSize() const { return size_t(BytesPerRow()) * size_t(height); }
    ScrRect Bounds() const { return ScrRect{0, 0, width, height}; }

    // Compares `main` with `back` over `rect` in blocks of 32×32 pixels and adds every block that differs
    // to `region`, copying its rows from the first differing one down from main to back. The left edge is
    // first aligned (down to a multiple of 4 at 1 byte per pixel, of 2 at 2 bytes) and written back into
    // `rect`. A rectangle is clipped to the frame first.
    void FindChanges(const uint8_t* main, uint8_t* back, ScrRect& rect, RectRegion& region) const;
    // Copies the rectangle's pixels from one image to another of this layout.
    void CopyRect(const uint8_t* from, uint8_t* to, const ScrRect& rect) const;
    // Moves the pixels of the rectangle of `dest`'s size at `source` to `dest`, inside one image; overlap
    // is allowed. Nothing happens unless both rectangles lie inside the frame.
    void MoveRect(uint8_t* image, const ScrRect& dest, const ScrPoint& source) const;
};
