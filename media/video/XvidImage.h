#pragma once
// How a picture in one of the coder's colour spaces is described to xvidcore: its xvidcore colour space,
// planes and byte strides. Packed RGB input is bottom-up (as captured), packed RGB output top-down (as the
// drawers keep it), so the RGB forms are flipped on the way in only.
#include <xvid.h>

#include <cstdint>

namespace video {

enum class XvidDirection { kEncoderInput, kDecoderOutput };

// False for a colour space the coder does not know, or one the direction does not take.
bool DescribeXvidImage(xvid_image_t* image, int colourSpace, uint8_t* base, int width, int height,
                       XvidDirection direction);

// xvidcore's one-time initialisation (automatic CPU detection).
void InitXvidOnce();

}  // namespace video
