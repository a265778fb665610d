#pragma once
// The device-independent bitmap header that frame formats and picture files are described with: a packed
// 40-byte header and one colour entry, in little-endian layout.
#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the bitmap header is laid out little-endian");

#pragma pack(push, 1)
struct BitmapInfoHeader {
    uint32_t size;  // 40
    int32_t width;
    int32_t height;   // positive: rows bottom-up
    uint16_t planes;  // 1
    uint16_t bitCount;
    uint32_t compression;  // 0: uncompressed
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
};
struct RgbQuad {
    uint8_t blue, green, red, reserved;
};
struct BitmapInfo {
    BitmapInfoHeader header;
    RgbQuad colors[1];
};
#pragma pack(pop)

static_assert(sizeof(BitmapInfoHeader) == 40 && sizeof(BitmapInfo) == 44);

// Zeroes the header and the colour entry and describes an uncompressed picture: size 40, the width and
// height, 1 plane, bitCount, and an image size of width x (bitCount / 8) x |height| bytes (0 when that
// does not fit in 32 bits).
void InitBitmapInfoHeader(BitmapInfo* info, int width, int height, int bitCount);
