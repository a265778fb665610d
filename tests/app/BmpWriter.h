/*
 * Builds a BMP file in memory, headers, optional colour table and pixel rows, and returns its
 * bytes for a test to save and read back. WriteBmp works out the size first and makes one
 * zero-filled buffer, then writes header fields through Put16 and Put32 at their offsets, low byte
 * first, so header fields it does not set stay zero. Pixels come from the picture through At with
 * rows from the top; the file's own row order is settled only when a row's offset is worked out.
 */
#pragma once
// Writes BMP files for tests from a picture given as colours, in the layouts the reader must handle.
#include <cstdint>
#include <vector>

namespace bmptest {

// 0x00RRGGBB per pixel, rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
inline void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}

// bits 8 (palette of the picture's distinct colours), 24 or 32; topDown stores a negative height.
inline std::vector<uint8_t> WriteBmp(const Picture& p, int bits, bool topDown = false) {
    std::vector<uint32_t> palette;
    if (bits == 8) {
        // Colours keep the order in which they are first met. An 8-bit picture must have at most
        // 256 of them, since a pixel's index is stored in one byte.
        for (uint32_t c : p.pixels) {
            bool known = false;
            for (uint32_t k : palette) known = known || k == c;
            if (!known) palette.push_back(c);
        }
    }
    // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits give (120 + 31) / 32 * 4 =
    // 16 bytes, of which 15 hold colour.
    const size_t stride = (static_cast<size_t>(bits) * p.width + 31) / 32 * 4;
    const size_t tableAt = 54, pixelsAt = tableAt + palette.size() * 4;
    std::vector<uint8_t> f(pixelsAt + stride * p.height, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 2, static_cast<uint32_t>(f.size()));
    Put32(f, 10, static_cast<uint32_t>(pixelsAt));
    Put32(f, 14, 40);
    Put32(f, 18, static_cast<uint32_t>(p.width));
    Put32(f, 22, static_cast<uint32_t>(topDown ? -p.height : p.height));
    Put16(f, 26, 1);
    Put16(f, 28, static_cast<uint16_t>(bits));
    Put32(f, 46, static_cast<uint32_t>(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i) Put32(f, tableAt + i * 4, palette[i]);
    for (int y = 0; y < p.height; ++y) {
        const size_t row = pixelsAt + stride * static_cast<size_t>(topDown ? y : p.height - 1 - y);
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.At(x, y);
            if (bits == 8) {
                for (size_t i = 0; i < palette.size(); ++i)
                    if (palette[i] == c) f[row + x] = static_cast<uint8_t>(i);
            } else {
                uint8_t* px = &f[row + static_cast<size_t>(x) * (bits / 8)];
                px[0] = c & 0xFF;
                px[1] = c >> 8 & 0xFF;
                px[2] = c >> 16 & 0xFF;
            }
        }
    }
    return f;
}

}  // namespace bmptest
