/*
 * Works on two images that share one layout, addressing a pixel as y times the row size plus x
 * times the pixel size. FindChanges both reports differences and brings the back image up to date,
 * so a change is reported once and the caller must send what the region collects. CopyRect and
 * CopyRect's clipping tolerate rectangles that reach past the frame, while MoveRect ignores them.
 */
#include "FrameLayout.h"

#include <algorithm>
#include <cstring>

void FrameLayout::FindChanges(const uint8_t* main, uint8_t* back, ScrRect& rect, RectRegion& region) const {
    ScrRect r = rect.ClippedTo(Bounds());
    if (r.IsEmpty()) return;
    // Clearing low bits rounds down, so a left edge of 37 becomes 36 at one or two bytes per
    // pixel. Blocks are then counted from this edge, not from a fixed grid of the frame.
    if (bytesPerPixel == 1)
        r.left &= ~3;
    else if (bytesPerPixel == 2)
        r.left &= ~1;
    rect.left = r.left;

    const size_t stride = size_t(BytesPerRow());
    for (int bandTop = r.top; bandTop < r.bottom; bandTop += kBlockSize) {
        const int bandBottom = std::min(bandTop + kBlockSize, r.bottom);
        int runLeft = -1, runRight = -1;  // consecutive changed blocks of this band, added as one rectangle
        for (int blockLeft = r.left; blockLeft < r.right; blockLeft += kBlockSize) {
            const int blockRight = std::min(blockLeft + kBlockSize, r.right);
            const size_t offset = size_t(blockLeft) * size_t(bytesPerPixel);
            const size_t rowBytes = size_t(blockRight - blockLeft) * size_t(bytesPerPixel);
            int y = bandTop;
            for (; y < bandBottom; ++y) {
                if (std::memcmp(main + y * stride + offset, back + y * stride + offset, rowBytes) != 0) break;
            }
            // Reaching the end of the band means that no row differed. Otherwise y stays at the
            // first differing row, where the copy begins.
            if (y == bandBottom) continue;
            for (; y < bandBottom; ++y)
                std::memcpy(back + y * stride + offset, main + y * stride + offset, rowBytes);
            // A changed block that touches the run extends it. Changed blocks at 0, 32 and 96 give
            // the rectangles 0 to 64 and 96 to 128.
            if (runRight == blockLeft) {
                runRight = blockRight;
            } else {
                if (runLeft >= 0) region.AddRect(ScrRect{runLeft, bandTop, runRight, bandBottom});
                runLeft = blockLeft;
                runRight = blockRight;
            }
        }
        if (runLeft >= 0) region.AddRect(ScrRect{runLeft, bandTop, runRight, bandBottom});
    }
}

void FrameLayout::CopyRect(const uint8_t* from, uint8_t* to, const ScrRect& rect) const {
    ScrRect r = rect.ClippedTo(Bounds());
    if (r.IsEmpty()) return;
    const size_t stride = size_t(BytesPerRow());
    const size_t offset = size_t(r.left) * size_t(bytesPerPixel);
    const size_t rowBytes = size_t(r.Width()) * size_t(bytesPerPixel);
    for (int y = r.top; y < r.bottom; ++y)
        std::memcpy(to + y * stride + offset, from + y * stride + offset, rowBytes);
}

void FrameLayout::MoveRect(uint8_t* image, const ScrRect& dest, const ScrPoint& source) const {
    const ScrRect src{source.x, source.y, source.x + dest.Width(), source.y + dest.Height()};
    if (!dest.InsideFrame(width, height) || !src.InsideFrame(width, height)) return;
    const size_t stride = size_t(BytesPerRow());
    const size_t rowBytes = size_t(dest.Width()) * size_t(bytesPerPixel);
    auto row = [&](int y, int x) { return image + size_t(y) * stride + size_t(x) * size_t(bytesPerPixel); };
    const int rows = dest.Height();
    // Moving down goes from the last row up, so that each source row is read before it is
    // overwritten; moving up needs the opposite order. Overlap within a row is left to memmove.
    if (dest.top >= src.top) {
        for (int i = rows - 1; i >= 0; --i)
            std::memmove(row(dest.top + i, dest.left), row(src.top + i, src.left), rowBytes);
    } else {
        for (int i = 0; i < rows; ++i)
            std::memmove(row(dest.top + i, dest.left), row(src.top + i, src.left), rowBytes);
    }
}
