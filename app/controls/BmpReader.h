#pragma once
// Reads uncompressed BMP files of 8, 24 and 32 bits per pixel from bytes, checking every size and count
// against the file's length, and finds the runs of one colour that a bitmap-shaped window leaves out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DibImage {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<uint32_t> palette;  // 0x00RRGGBB per entry (8 bits per pixel only)
    size_t stride = 0;              // bytes per row as stored
    std::vector<uint8_t> rows;      // height rows of stride bytes, the top row first

    // The pixel's colour as 0x00BBGGRR (the byte order of a COLORREF); an 8-bit index outside the
    // palette is black.
    uint32_t ColorRef(int x, int y) const;
};

// Parses a whole BMP file. False with a reason when the file is short, lies about a size or count, is
// compressed, or has a depth other than 8, 24 or 32 bits. Bottom-up and top-down (negative height) files
// both come out top row first.
bool ReadDib(const uint8_t* data, size_t size, DibImage& out, std::string* error = nullptr);
bool ReadDibFile(const std::string& path, DibImage& out, std::string* error = nullptr);

// One run of pixels of the transparent colour: x1 <= x < x2 on row y (from the top).
struct PixelRun {
    int y, x1, x2;
    friend bool operator==(const PixelRun&, const PixelRun&) = default;
};
// Every run of the colour (0x00BBGGRR), row by row from the top, left to right.
std::vector<PixelRun> TransparentRuns(const DibImage& image, uint32_t colorRef);
