#pragma once
// The window messages that carry video to a picture area, the frame formats they name, the colour spaces
// of the coder and how the capture formats map onto both.
#include <cstddef>
#include <cstdint>

#include "video/CaptureDevice.h"

namespace video {

// Sent to a picture area: wParam 0, lParam width | height << 16 of the pictures that follow.
inline constexpr uint32_t WM_VIDEOSIZE = 3025;
// Sent with a 200 ms limit: wParam a frame format, lParam a pointer to a VideoPicture.
inline constexpr uint32_t WM_VIDEOFRAME = 3026;
// Sent by a decode thread before the WM_VIDEOSIZE of a size change: wParam width, lParam height.
inline constexpr uint32_t WM_VIDEOSOURCESIZE = 2024;

// Frame formats (wParam of WM_VIDEOFRAME).
inline constexpr uint32_t kFrameDisplay = 0;  // already in the drawer's format and size
inline constexpr uint32_t kFrameRgb555 = 1;
inline constexpr uint32_t kFrameRgb565 = 2;
inline constexpr uint32_t kFrameRgb24 = 3;
inline constexpr uint32_t kFrameRgb32 = 4;
inline constexpr uint32_t kFrameI420 = 5;
inline constexpr uint32_t kFrameBottomUp = 0x80000000u;
inline constexpr uint32_t kFrameKindMask = 0x7FFFFFFFu;

// A picture lent with WM_VIDEOFRAME: valid only during the handler. Its size travels with it so that the
// receiver can refuse a picture that does not match its buffer.
struct VideoPicture {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    size_t bytes = 0;  // bytes readable at pixels
};

// Colour spaces of the coder's interface (input of the encoder, output of the decoder).
inline constexpr int kCspRgb24 = 0;
inline constexpr int kCspYv12 = 1;
inline constexpr int kCspYuy2 = 2;
inline constexpr int kCspUyvy = 3;
inline constexpr int kCspI420 = 4;
inline constexpr int kCspRgb555 = 10;
inline constexpr int kCspRgb565 = 11;
inline constexpr int kCspRgb32 = 1000;
inline constexpr int kCspYvyu = 1002;

// Capture formats beside plat::kFourCcRgb24 and plat::kFourCcI420.
inline constexpr uint32_t kFourCcRgb32 = plat::FourCc('R', 'G', 'B', '4');
inline constexpr uint32_t kFourCcRgb555 = plat::FourCc('R', 'G', 'B', 'O');
inline constexpr uint32_t kFourCcRgb565 = plat::FourCc('R', 'G', 'B', 'P');
inline constexpr uint32_t kFourCcYv12 = plat::FourCc('Y', 'V', '1', '2');
inline constexpr uint32_t kFourCcYuy2 = plat::FourCc('Y', 'U', 'Y', '2');
inline constexpr uint32_t kFourCcUyvy = plat::FourCc('U', 'Y', 'V', 'Y');
inline constexpr uint32_t kFourCcYvyu = plat::FourCc('Y', 'V', 'Y', 'U');

// The coder's colour space for pictures of a capture format (RGB24 for unknown formats).
int ColourSpaceOfFourCc(uint32_t fourcc);
// The WM_VIDEOFRAME format of a capture format's previews.
uint32_t PreviewFormatOfFourCc(uint32_t fourcc);
// The decoder's colour space for a display depth; -1 for a depth without one.
int ColourSpaceOfDepth(int bitCount);
// The frame format a drawer of that bit count takes directly; 0 for none.
uint32_t DisplayFormatOfBitCount(int bitCount);
// Bytes per pixel of a packed colour space; 0 for the planar and 4:2:2 ones.
int BytesPerPixelOfColourSpace(int colourSpace);
// Bytes of a width x height picture in the colour space; 0 when unknown or the size is not positive.
size_t PictureBytes(int colourSpace, int width, int height);

}  // namespace video
