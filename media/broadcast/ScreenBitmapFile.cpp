/*
 * Builds the 54-byte BMP header in memory, then writes the top-down picture from its last row to
 * its first, the order a positive BMP height calls for.
 */
#include "ScreenBitmapFile.h"

#include <fstream>
#include <vector>

#include "base/ByteOrder.h"

namespace broadcast {

bool WriteScreenBitmap(const std::filesystem::path& path, const ScreenPicture& picture) {
    const size_t w = static_cast<size_t>(picture.width), h = static_cast<size_t>(picture.height);
    if (w == 0 || h == 0 || picture.pixels.size() < w * h * 3) return false;
    // Rounds up to a multiple of four: 5 pixels give 15 bytes, stored as 16; 4 pixels give 12 and
    // need no padding.
    const size_t rowBytes = (w * 3 + 3) / 4 * 4;
    const size_t imageBytes = rowBytes * h;
    uint8_t head[54] = {};
    head[0] = 'B';
    head[1] = 'M';
    PutLE32(head + 2, static_cast<uint32_t>(54 + imageBytes));
    PutLE32(head + 10, 54);
    PutLE32(head + 14, 40);
    PutLE32(head + 18, static_cast<uint32_t>(w));
    PutLE32(head + 22, static_cast<uint32_t>(h));
    PutLE16(head + 26, 1);
    PutLE16(head + 28, 24);
    PutLE32(head + 34, static_cast<uint32_t>(imageBytes));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    std::vector<uint8_t> row(rowBytes, 0);
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* src = picture.pixels.data() + (h - 1 - y) * w * 3;
        // Only the pixel bytes are overwritten, so the padding at the end of row stays zero.
        std::copy(src, src + w * 3, row.begin());
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(rowBytes));
    }
    // Flushing first lets a late write error show in the returned state.
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace broadcast
