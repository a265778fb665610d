#pragma once
// Bitmaps from BMP files as wxWidgets pictures and window shapes.
#include <cstdint>
#include <string>

#include <wx/image.h>
#include <wx/region.h>

#include "controls/BmpReader.h"

// The picture as a wxImage (RGB).
wxImage DibToImage(const DibImage& dib);
// A BMP file (checked by ReadDibFile) as a wxImage; an invalid image when it cannot be read.
wxImage LoadDibImage(const std::string& path);
// The bitmap's rectangle (origin top left) without every pixel of the transparent colour (0x00BBGGRR);
// false, region untouched, when the file cannot be read or is not of 8, 24 or 32 bits.
bool RegionFromBitmap(const std::string& fileName, uint32_t transparent, wxRegion* region);
