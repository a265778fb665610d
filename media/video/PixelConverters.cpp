/*
 * Converts pixels row by row, with lookup tables in place of multiplications for I420. I420ToRgb
 * picks a ConvertI420 instance by bit count, which adds table values to each luma sample, clamps
 * the sums and stores them through StorePixel. The RGB24 row functions share the same packing
 * helpers, so both paths give the same 16-bit layout.
 */
#include "video/PixelConverters.h"

#include <cstring>

namespace video {

namespace {

// Green keeps five bits like the other two, so bit 5 stays zero: 255, 255, 255 packs to 0xFFDF.
inline uint16_t Pack565(int r, int g, int b) {
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3));
}
inline uint16_t Pack555(int r, int g, int b) {
    return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}
// Writing single bytes puts the low one first on any host and needs no alignment of p.
inline void Store16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Full-range BT.601, each product truncated toward zero, and a clamp for sums in -255..512.
struct YuvTables {
    int16_t rv[256], gu[256], gv[256], bu[256];
    uint8_t clampStore[768];
    // Points at the entry for 0, so negative sums can index it directly. It refers to this very
    // object; a copy would still point into the original, which is why Tables hands out a
    // reference.
    const uint8_t* clamp = clampStore + 255;
    YuvTables() {
        for (int i = 0; i < 256; ++i) {
            const double c = i - 128;
            // For v = 255, c is 127 and 178.054 becomes 178; for v = 0, -179.456 becomes -179.
            // With these tables the sums run from -226 to 480, inside the clamp's range.
            rv[i] = static_cast<int16_t>(1.402 * c);
            gu[i] = static_cast<int16_t>(0.344136 * c);
            gv[i] = static_cast<int16_t>(0.714136 * c);
            bu[i] = static_cast<int16_t>(1.772 * c);
        }
        for (int i = -255; i < 513; ++i)
            clampStore[i + 255] = static_cast<uint8_t>(i < 0 ? 0 : i > 255 ? 255 : i);
    }
};
const YuvTables& Tables() {
    static const YuvTables tables;
    return tables;
}

template <int kBits>
inline void StorePixel(uint8_t* p, int r, int g, int b) {
    if constexpr (kBits == 32 || kBits == 24) {
        p[0] = static_cast<uint8_t>(b);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(r);
    } else if constexpr (kBits == 16) {
        Store16(p, Pack565(r, g, b));
    } else {
        Store16(p, Pack555(r, g, b));
    }
}

template <int kBits>
void ConvertI420(const uint8_t* i420, int width, int height, uint8_t* dst, ptrdiff_t pitch) {
    constexpr int kBytes = kBits == 32 ? 4 : kBits == 24 ? 3 : 2;
    const YuvTables& t = Tables();
    // Rounding up gives an odd last column or row its own chroma sample: width 5 has 3 per row,
    // and x = 4 reads the third.
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    const uint8_t* yPlane = i420;
    const uint8_t* uPlane = i420 + static_cast<size_t>(width) * height;
    const uint8_t* vPlane = uPlane + static_cast<size_t>(cw) * ch;
    for (int y = 0; y < height; ++y) {
        const uint8_t* yRow = yPlane + static_cast<size_t>(y) * width;
        const uint8_t* uRow = uPlane + static_cast<size_t>(y / 2) * cw;
        const uint8_t* vRow = vPlane + static_cast<size_t>(y / 2) * cw;
        // The pitch is signed, so a negative one with dst at the last row in memory stores the
        // picture bottom-up.
        uint8_t* out = dst + y * pitch;
        for (int x = 0; x < width; ++x) {
            const int u = uRow[x / 2], v = vRow[x / 2], l = yRow[x];
            StorePixel<kBits>(out + x * kBytes, t.clamp[l + t.rv[v]], t.clamp[l - t.gu[u] - t.gv[v]],
                              t.clamp[l + t.bu[u]]);
        }
    }
}

}  // namespace

void Rgb24RowToRgb32(const uint8_t* src, uint8_t* dst, int width) {
    for (int x = 0; x < width; ++x) std::memcpy(dst + 4 * x, src + 3 * x, 3);
}

void Rgb24RowToRgb565(const uint8_t* src, uint8_t* dst, int width) {
    // The source bytes are blue, green, red, so red is at offset 2.
    for (int x = 0; x < width; ++x) Store16(dst + 2 * x, Pack565(src[3 * x + 2], src[3 * x + 1], src[3 * x]));
}

void Rgb24RowToRgb555(const uint8_t* src, uint8_t* dst, int width) {
    for (int x = 0; x < width; ++x) Store16(dst + 2 * x, Pack555(src[3 * x + 2], src[3 * x + 1], src[3 * x]));
}

bool I420ToRgb(const uint8_t* i420, int width, int height, uint8_t* dst, ptrdiff_t dstPitch, int bitCount) {
    switch (bitCount) {
        case 32:
            ConvertI420<32>(i420, width, height, dst, dstPitch);
            return true;
        case 24:
            ConvertI420<24>(i420, width, height, dst, dstPitch);
            return true;
        case 16:
            ConvertI420<16>(i420, width, height, dst, dstPitch);
            return true;
        case 15:
            ConvertI420<15>(i420, width, height, dst, dstPitch);
            return true;
        default:
            return false;
    }
}

}  // namespace video
