// BMP files are outside input (bitmaps beside the program, the pointer window's shape): any bytes must
// be refused or read within the file, and a picture that is read must be walkable pixel by pixel.
#include <cstddef>
#include <cstdint>

#include "controls/BmpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DibImage image;
    if (!ReadDib(data, size, image)) return 0;
    if (image.rows.size() != image.stride * static_cast<size_t>(image.height)) __builtin_trap();
    uint32_t sum = 0;
    for (const PixelRun& run : TransparentRuns(image, 0xFFFFFF))
        sum += static_cast<uint32_t>(run.x2 - run.x1);
    for (int y = 0; y < image.height; ++y) sum += image.ColorRef(image.width - 1, y);
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
