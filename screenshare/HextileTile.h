#pragma once
// One 16 × 16 tile of the Hextile family (Hextile and ZlibHex): its subencoding byte, background,
// foreground and subrectangles, with the background and foreground that carry over between tiles.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ScrRect.h"
#include "SubrectSearch.h"

enum : uint8_t {
    kHextileRaw = 1,
    kHextileBackgroundSpecified = 2,
    kHextileForegroundSpecified = 4,
    kHextileAnySubrects = 8,
    kHextileSubrectsColoured = 16,
};

inline constexpr int kHextileTile = 16;

// Walks the tiles of `rect` (16 × 16, narrower in the last column, lower in the last row) in rows from
// the top, left to right: `tile`(tile rectangle) for each, where false ends the walk with false, and
// `rowDone`() after each row.
template <typename Tile, typename RowDone>
bool ForEachHextileTile(const ScrRect& rect, Tile&& tile, RowDone&& rowDone) {
    for (int y = rect.top; y < rect.bottom; y += kHextileTile) {
        const int bottom = std::min(y + kHextileTile, rect.bottom);
        for (int x = rect.left; x < rect.right; x += kHextileTile)
            if (!tile(ScrRect{x, y, std::min(x + kHextileTile, rect.right), bottom})) return false;
        rowDone();
    }
    return true;
}

template <typename Pixel>
struct HextileTileState {
    Pixel background = 0;
    Pixel foreground = 0;
    bool backgroundValid = false;
    bool foregroundValid = false;
};

struct HextileTileResult {
    size_t length = 0;        // bytes written, subencoding byte included; 0 when the tile must go raw
    size_t subrectBytes = 0;  // of them, the count byte and the subrectangles
};

// Writes the tile of `tw` × `th` translated pixels (used as scratch) at `out`, which holds at least
// 1 + 2 × sizeof(Pixel) + the tile's raw size. When the subrectangles would need more than the tile's raw
// size the answer's length is 0 and both carried colours become invalid (the caller sends the tile raw).
template <typename Pixel>
HextileTileResult WriteHextileTile(Pixel* tile, int tw, int th, HextileTileState<Pixel>& state,
                                   uint8_t* out) {
    constexpr size_t kPixel = sizeof(Pixel);
    const int count = tw * th;
    const size_t tileRaw = size_t(count) * kPixel;
    uint8_t* p = out + 1;
    uint8_t subencoding = 0;

    // Up to two colours and how often each occurs (counts stop at a third colour).
    const Pixel colour1 = tile[0];
    Pixel colour2 = 0;
    int count1 = 0, count2 = 0;
    bool solid = true, mono = true;
    for (int i = 0; i < count; ++i) {
        if (tile[i] == colour1) {
            ++count1;
        } else if (solid) {
            solid = false;
            colour2 = tile[i];
            ++count2;
        } else if (tile[i] == colour2) {
            ++count2;
        } else {
            mono = false;
            break;
        }
    }
    const Pixel bg = (solid || count1 > count2) ? colour1 : colour2;
    const Pixel fg = (bg == colour1) ? colour2 : colour1;

    if (!state.backgroundValid || bg != state.background) {
        subencoding |= kHextileBackgroundSpecified;
        std::memcpy(p, &bg, kPixel);
        p += kPixel;
        state.background = bg;
        state.backgroundValid = true;
    }
    HextileTileResult result;
    if (!solid) {
        subencoding |= kHextileAnySubrects;
        if (mono) {
            if (!state.foregroundValid || fg != state.foreground) {
                subencoding |= kHextileForegroundSpecified;
                std::memcpy(p, &fg, kPixel);
                p += kPixel;
                state.foreground = fg;
                state.foregroundValid = true;
            }
        } else {
            subencoding |= kHextileSubrectsColoured;
            state.foregroundValid = false;
        }
        uint8_t* countByte = p++;
        unsigned subrects = 0;
        const bool coloured = !mono;
        const bool fits = FindSubrects(tile, tw, th, bg, [&](Pixel colour, int sx, int sy, int sw, int sh) {
            const size_t size = (coloured ? kPixel : 0) + 2;
            if (size_t(p - countByte) + size > tileRaw) return false;
            if (coloured) {
                std::memcpy(p, &colour, kPixel);
                p += kPixel;
            }
            *p++ = static_cast<uint8_t>(sx << 4 | sy);
            *p++ = static_cast<uint8_t>((sw - 1) << 4 | (sh - 1));
            ++subrects;
            return true;
        });
        if (!fits) {
            state.backgroundValid = false;
            state.foregroundValid = false;
            return result;
        }
        *countByte = static_cast<uint8_t>(subrects);
        result.subrectBytes = size_t(p - countByte);
    }
    *out = subencoding;
    result.length = size_t(p - out);
    return result;
}
