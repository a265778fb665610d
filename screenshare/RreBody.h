#pragma once
// The body shared by the RRE and CoRRE encodings: a background pixel followed by subrectangles, each a
// pixel and its x, y, width and height (u16 big-endian for RRE, u8 for CoRRE).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "SubrectSearch.h"
#include "base/ByteOrder.h"

// The background of a translated rectangle: the most frequent value for 8-bit pixels (ties go to the
// value that reached the top count first), the first pixel otherwise.
template <typename Pixel>
Pixel RreBackground(const Pixel* pixels, size_t count) {
    if constexpr (sizeof(Pixel) == 1) {
        unsigned counts[256] = {};
        unsigned best = 0;
        Pixel background = pixels[0];
        for (size_t i = 0; i < count; ++i) {
            if (++counts[pixels[i]] > best) {
                best = counts[pixels[i]];
                background = pixels[i];
            }
        }
        return background;
    } else {
        return pixels[0];
    }
}

// Writes the body into `out` (background, then the subrectangles) without the count; answers the body's
// length, or 0 when it would exceed `limit` bytes. `pixels` (w × h, non-empty) is used as scratch.
template <typename Pixel, bool Compact>
size_t WriteRreBody(Pixel* pixels, int w, int h, uint8_t* out, size_t limit, uint32_t& count) {
    const Pixel background = RreBackground(pixels, size_t(w) * size_t(h));
    constexpr size_t kSubrect = sizeof(Pixel) + (Compact ? 4 : 8);
    if (limit < sizeof(Pixel)) return 0;
    std::memcpy(out, &background, sizeof(Pixel));
    size_t length = sizeof(Pixel);
    count = 0;
    bool fits = FindSubrects(pixels, w, h, background, [&](Pixel colour, int x, int y, int sw, int sh) {
        if (length + kSubrect > limit) return false;
        uint8_t* p = out + length;
        std::memcpy(p, &colour, sizeof(Pixel));
        p += sizeof(Pixel);
        if constexpr (Compact) {
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(sw);
            p[3] = static_cast<uint8_t>(sh);
        } else {
            PutU16BE(p, static_cast<uint16_t>(x));
            PutU16BE(p + 2, static_cast<uint16_t>(y));
            PutU16BE(p + 4, static_cast<uint16_t>(sw));
            PutU16BE(p + 6, static_cast<uint16_t>(sh));
        }
        length += kSubrect;
        ++count;
        return true;
    });
    return fits ? length : 0;
}

// The same for translated pixels of 1, 2 or 4 bytes held in `work`.
template <bool Compact>
size_t WriteRreBodyAnyDepth(uint8_t* work, int bytesPerPixel, int w, int h, uint8_t* out, size_t limit,
                            uint32_t& count) {
    switch (bytesPerPixel) {
        case 1:
            return WriteRreBody<uint8_t, Compact>(work, w, h, out, limit, count);
        case 2:
            return WriteRreBody<uint16_t, Compact>(reinterpret_cast<uint16_t*>(work), w, h, out, limit,
                                                   count);
        case 4:
            return WriteRreBody<uint32_t, Compact>(reinterpret_cast<uint32_t*>(work), w, h, out, limit,
                                                   count);
        default:
            return 0;
    }
}
