#include "base/BitmapInfo.h"

#include <cstdlib>
#include <cstring>

void InitBitmapInfoHeader(BitmapInfo* info, int width, int height, int bitCount) {
    if (!info) return;
    std::memset(info, 0, sizeof *info);
    info->header.size = sizeof(BitmapInfoHeader);
    info->header.width = width;
    info->header.height = height;
    info->header.planes = 1;
    info->header.bitCount = static_cast<uint16_t>(bitCount);
    info->header.compression = 0;
    // A negative height marks a top-down picture; it holds as many rows either way.
    // The product is taken in 128 bits, where no int arguments can overflow it.
    __int128 bytes =
        static_cast<__int128>(width) * (bitCount / 8) * std::llabs(static_cast<long long>(height));
    info->header.sizeImage = (bytes >= 0 && bytes <= 0xFFFFFFFF) ? static_cast<uint32_t>(bytes) : 0;
}
