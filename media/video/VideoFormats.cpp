/*
 * Translates between four-character capture codes, coder colour spaces, window frame formats and
 * display depths, and works out picture sizes. The functions are plain switches without state;
 * what differs is the answer to unknown input, which is a usable default for capture codes and -1
 * or 0 for depths and sizes. PictureBytes builds on BytesPerPixelOfColourSpace and treats its 0 as
 * a sign to try the YUV layouts.
 */
#include "video/VideoFormats.h"

namespace video {

int ColourSpaceOfFourCc(uint32_t fourcc) {
    switch (fourcc) {
        case plat::kFourCcRgb24:
            return kCspRgb24;
        case kFourCcRgb555:
            return kCspRgb555;
        case kFourCcRgb565:
            return kCspRgb565;
        case kFourCcRgb32:
            return kCspRgb32;
        case plat::kFourCcI420:
            return kCspI420;
        case kFourCcYv12:
            return kCspYv12;
        case kFourCcUyvy:
            return kCspUyvy;
        case kFourCcYuy2:
            return kCspYuy2;
        case kFourCcYvyu:
            return kCspYvyu;
        default:
            return kCspRgb24;
    }
}

uint32_t PreviewFormatOfFourCc(uint32_t fourcc) {
    switch (fourcc) {
        case plat::kFourCcRgb24:
            return kFrameBottomUp | kFrameRgb24;
        case plat::kFourCcI420:
            return kFrameBottomUp | kFrameI420;
        case kFourCcRgb32:
            return kFrameRgb32;
        case kFourCcRgb555:
            return kFrameRgb555;
        case kFourCcRgb565:
            return kFrameRgb565;
        default:
            // Formats without a case, such as YUY2, also end here.
            return kFrameDisplay;
    }
}

int ColourSpaceOfDepth(int bitCount) {
    switch (bitCount) {
        case 15:
            return kCspRgb555;
        case 16:
            return kCspRgb565;
        case 24:
            return kCspRgb24;
        case 32:
            return kCspRgb32;
        default:
            // 0 could not mean failure, as it is kCspRgb24.
            return -1;
    }
}

uint32_t DisplayFormatOfBitCount(int bitCount) {
    switch (bitCount) {
        case 15:
            return kFrameRgb555;
        case 16:
            return kFrameRgb565;
        case 24:
            return kFrameRgb24;
        case 32:
            return kFrameRgb32;
        default:
            return 0;
    }
}

int BytesPerPixelOfColourSpace(int colourSpace) {
    switch (colourSpace) {
        case kCspRgb24:
            return 3;
        case kCspRgb555:
        case kCspRgb565:
            return 2;
        case kCspRgb32:
            return 4;
        default:
            return 0;
    }
}

size_t PictureBytes(int colourSpace, int width, int height) {
    // Must come before the casts, which would turn a negative side into a huge size.
    if (width <= 0 || height <= 0) return 0;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    // RGB565 at 320 x 240 takes 2 bytes a pixel, 153600 in all.
    if (const int bpp = BytesPerPixelOfColourSpace(colourSpace)) return w * h * static_cast<size_t>(bpp);
    switch (colourSpace) {
        case kCspI420:
        case kCspYv12:
            // A full plane plus two planes halved each way, with odd sides rounded up: 5 x 3 gives
            // 15 + 2 * 3 * 2 = 27.
            return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
        case kCspYuy2:
        case kCspUyvy:
        case kCspYvyu:
            // Two pixels share one 4-byte group, so an odd width is rounded up to even: 5 x 3
            // gives 6 * 3 * 2 = 36.
            return ((w + 1) & ~size_t{1}) * h * 2;
        default:
            return 0;
    }
}

}  // namespace video
