#include "HextileEncoder.h"

#include <algorithm>
#include <cstring>

#include "ServerLog.h"
#include "SubrectSearch.h"

size_t HextileEncoder::WorstCaseSize(int width, int height) {
    if (width <= 0 || height <= 0) return kHeaderSize;
    const size_t bpp = size_t(translator_.OutBytesPerPixel());
    const size_t tiles = size_t(width / kTile + 1) * size_t(height / kTile + 1);
    return size_t(width) * size_t(height) * bpp + kHeaderSize + (1 + 2 * bpp) * tiles;
}

size_t HextileEncoder::EncodeRectInto(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect) {
    if (!Encodable(rect) || destSize < kHeaderSize) return 0;
    size_t tiles = 0;
    switch (translator_.OutBytesPerPixel()) {
        case 1: tiles = EncodeTiles<uint8_t>(frame, dest + kHeaderSize, destSize - kHeaderSize, rect); break;
        case 2: tiles = EncodeTiles<uint16_t>(frame, dest + kHeaderSize, destSize - kHeaderSize, rect); break;
        case 4: tiles = EncodeTiles<uint32_t>(frame, dest + kHeaderSize, destSize - kHeaderSize, rect); break;
        default: return EncodeRaw(frame, dest, destSize, rect);
    }
    if (tiles == 0) {
        SCR_LOG(0, "scrEncoder", "output buffer too small for a %dx%d rectangle", rect.Width(), rect.Height());
        return 0;
    }
    WriteHeader(dest, rect, kEncoding);
    stats_.overhead += kHeaderSize;
    stats_.data += RawSize(rect);
    stats_.encoded += tiles;
    stats_.sent += tiles + kHeaderSize;
    return tiles + kHeaderSize;
}

template <typename Pixel>
size_t HextileEncoder::EncodeTiles(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect) {
    constexpr size_t kPixel = sizeof(Pixel);
    Pixel tile[kTile * kTile];
    Pixel background = 0, foreground = 0;
    bool backgroundValid = false, foregroundValid = false;
    size_t out = 0;

    for (int y = rect.top; y < rect.bottom; y += kTile) {
        const int th = std::min(kTile, rect.bottom - y);
        for (int x = rect.left; x < rect.right; x += kTile) {
            const int tw = std::min(kTile, rect.right - x);
            const ScrRect tileRect{x, y, x + tw, y + th};
            const int count = tw * th;
            const size_t tileRaw = size_t(count) * kPixel;
            if (destSize - out < 1 + 2 * kPixel + tileRaw) return 0;

            ConvertPixels(frame, reinterpret_cast<uint8_t*>(tile), tileRect);
            uint8_t* start = dest + out;
            uint8_t* p = start + 1;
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

            if (!backgroundValid || bg != background) {
                subencoding |= kBackgroundSpecified;
                std::memcpy(p, &bg, kPixel);
                p += kPixel;
                background = bg;
                backgroundValid = true;
            }
            bool raw = false;
            if (!solid) {
                subencoding |= kAnySubrects;
                if (mono) {
                    if (!foregroundValid || fg != foreground) {
                        subencoding |= kForegroundSpecified;
                        std::memcpy(p, &fg, kPixel);
                        p += kPixel;
                        foreground = fg;
                        foregroundValid = true;
                    }
                } else {
                    subencoding |= kSubrectsColoured;
                    foregroundValid = false;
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
                if (fits)
                    *countByte = static_cast<uint8_t>(subrects);
                else
                    raw = true;
            }
            if (raw) {
                subencoding = kRaw;
                ConvertPixels(frame, start + 1, tileRect);
                p = start + 1 + tileRaw;
                backgroundValid = false;
                foregroundValid = false;
            }
            *start = subencoding;
            out = size_t(p - dest);
        }
    }
    return out;
}
