#pragma once
// Paints the pointer's image into a screen image, for viewers that cannot draw the pointer themselves
// (X captures never contain it; viewers that take cursor shapes must get the image without it).
#include <cstdint>

#include "FrameLayout.h"
#include "PixelFormat.h"
#include "ScrRect.h"
#include "screen/CursorImage.h"

// Blends `cursor` over `frame` (of `layout`, pixels of the true-colour `format`) with its hot spot at
// `pointer`. Answers the screen rectangle it touched (empty when none: off screen, palette format).
ScrRect PaintCursor(uint8_t* frame, const FrameLayout& layout, const PixelFormat& format,
                    const plat::screen::CursorImage& cursor, ScrPoint pointer);
