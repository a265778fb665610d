/*
 * Hands pictures parsed by the BMP reader to wxWidgets, as an RGB image or as a window region with
 * one colour cut out.
 */
#include "controls/BitmapRegion.h"

wxImage DibToImage(const DibImage& dib) {
    // false leaves the pixels uncleared, since the loop writes each of them.
    wxImage image(dib.width, dib.height, false);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < dib.height; ++y) {
        for (int x = 0; x < dib.width; ++x) {
            const uint32_t c = dib.ColorRef(x, y);
            *rgb++ = c & 0xFF;
            *rgb++ = c >> 8 & 0xFF;
            *rgb++ = c >> 16 & 0xFF;
        }
    }
    return image;
}

wxImage LoadDibImage(const std::string& path) {
    DibImage dib;
    if (!ReadDibFile(path, dib)) return wxImage();
    return DibToImage(dib);
}

bool RegionFromBitmap(const std::string& fileName, uint32_t transparent, wxRegion* region) {
    DibImage dib;
    if (!ReadDibFile(fileName, dib)) return false;
    wxRegion shape(0, 0, dib.width, dib.height);
    // The runs lie inside the rectangle and do not overlap, so Xor removes exactly their pixels.
    for (const PixelRun& run : TransparentRuns(dib, transparent))
        shape.Xor(run.x1, run.y, run.x2 - run.x1, 1);
    *region = shape;
    return true;
}
