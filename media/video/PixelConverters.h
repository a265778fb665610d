#pragma once
// Converters from the camera's picture formats to the drawers' pixel formats: RGB24 rows to RGB32, RGB565
// and RGB555, and I420 pictures (full-range BT.601) to all four. Bytes are written blue, green, red; the
// 32-bit forms leave the fourth byte as it was.
#include <cstddef>
#include <cstdint>

namespace video {

void Rgb24RowToRgb32(const uint8_t* src, uint8_t* dst, int width);
void Rgb24RowToRgb565(const uint8_t* src, uint8_t* dst, int width);
void Rgb24RowToRgb555(const uint8_t* src, uint8_t* dst, int width);

// The I420 picture (Y, then U, then V; chroma planes (width + 1) / 2 x (height + 1) / 2) into rows of
// dstPitch bytes, top row first, at bitCount 32, 24, 16 (RGB565) or 15 (RGB555). False for another count.
bool I420ToRgb(const uint8_t* i420, int width, int height, uint8_t* dst, ptrdiff_t dstPitch, int bitCount);

}  // namespace video
