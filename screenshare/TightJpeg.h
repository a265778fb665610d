#pragma once
// Baseline JPEG compression of one Tight sub-rectangle (3 RGB components) straight into the encoder's
// output buffer; data that would not fit is dropped and the compression reported as overflowed.
#include <cstddef>
#include <cstdint>

class TightJpeg {
public:
    // Fills `rgb` (width × 3 bytes) with row `y` of the image.
    using RowSource = void (*)(void* context, int y, uint8_t* rgb);

    // Compresses a width × height image at `quality` (0..100) into `dest` (capacity bytes). Answers the
    // bytes produced, or 0 when the data did not fit or the library failed.
    static size_t Compress(int width, int height, int quality, RowSource rows, void* context,
                           uint8_t* rowBuffer, uint8_t* dest, size_t capacity);
};
