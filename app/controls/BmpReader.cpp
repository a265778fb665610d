/*
 * Parses BMP bytes into a DibImage and searches it for runs of one colour. ReadDib checks the
 * headers, the colour table and the pixel area against the size of the data before it allocates or
 * copies anything, then stores the rows top first. ColorRef hides the differences in depth, so
 * TransparentRuns and other callers compare colours in one format.
 */
#include "controls/BmpReader.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;
// Larger pictures are refused rather than allocated.
constexpr int64_t kMaxSide = 32768;

// Builds the value byte by byte, lowest first, so neither alignment nor the host's byte order
// matters. The top byte is cast first because shifting it as an int could reach the sign bit.
uint32_t U32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Returns false so that a check can report and leave in one statement; error may be null.
bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

}  // namespace

// x and y are not checked: they must lie within width and height.
uint32_t DibImage::ColorRef(int x, int y) const {
    const uint8_t* row = rows.data() + static_cast<size_t>(y) * stride;
    if (bitsPerPixel == 8) {
        const uint8_t index = row[x];
        if (index >= palette.size()) return 0;
        const uint32_t rgb = palette[index];
        // Swaps red and blue: palette entry 0x00112233 becomes 0x00332211.
        return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    }
    const uint8_t* px = row + static_cast<size_t>(x) * (bitsPerPixel / 8);
    // Pixels are stored blue, green, red; the fourth byte of a 32-bit pixel is ignored.
    return px[2] | px[1] << 8 | static_cast<uint32_t>(px[0]) << 16;
}

bool ReadDib(const uint8_t* data, size_t size, DibImage& out, std::string* error) {
    if (!data || size < kFileHeader + kInfoHeader) return Fail(error, "shorter than the two headers");
    if (data[0] != 'B' || data[1] != 'M') return Fail(error, "not a BMP file");
    const uint32_t pixelOffset = U32(data + 10);
    const uint8_t* info = data + kFileHeader;
    const uint32_t infoSize = U32(info);
    // The subtraction cannot wrap, as size was found to be at least 54 above.
    if (infoSize < kInfoHeader || infoSize > size - kFileHeader)
        return Fail(error, "bad information header size");
    const int64_t width = static_cast<int32_t>(U32(info + 4));
    // Read as signed because a negative height marks top-down rows, and widened to 64 bits so that
    // negating it cannot overflow.
    const int64_t rawHeight = static_cast<int32_t>(U32(info + 8));
    const uint16_t planes = U16(info + 12);
    const uint16_t bits = U16(info + 14);
    const uint32_t compression = U32(info + 16);
    const uint32_t colorsUsed = U32(info + 32);
    if (width <= 0 || width > kMaxSide || rawHeight == 0 || rawHeight > kMaxSide || rawHeight < -kMaxSide)
        return Fail(error, "bad picture size");
    if (planes != 1) return Fail(error, "planes is not 1");
    if (bits != 8 && bits != 24 && bits != 32) return Fail(error, "depth is not 8, 24 or 32 bits");
    size_t tableAt = kFileHeader + infoSize;
    if (compression == kBitFields && bits == 32) {
        // Only the usual masks (blue, green, red bytes in that order) are read as plain pixels; a
        // 40-byte header keeps them after itself.
        size_t masksAt = kFileHeader + kInfoHeader;
        // With a 40-byte header the masks sit between header and colour table, so the table starts
        // at 14 + 40 + 12 = 66. A longer header already contains them at the same offset.
        if (infoSize == kInfoHeader) tableAt += 12;
        if (masksAt + 12 > size) return Fail(error, "colour masks missing");
        if (U32(data + masksAt) != 0x00FF0000 || U32(data + masksAt + 4) != 0x0000FF00 ||
            U32(data + masksAt + 8) != 0x000000FF)
            return Fail(error, "unusual colour masks");
    } else if (compression != kRgb) {
        return Fail(error, "compressed");
    }
    // Deeper pictures may name a colour count too; there it only moves the end of the table.
    uint64_t colors = colorsUsed;
    if (bits == 8) {
        // At 8 bits a count of 0 stands for the full 256.
        if (colors == 0) colors = 256;
        if (colors > 256) return Fail(error, "more colours than 8 bits can index");
    }
    // Computed in 64 bits, so a huge count fails the next test instead of wrapping to a small one.
    const uint64_t tableEnd = tableAt + colors * 4;
    if (tableEnd > size) return Fail(error, "colour table beyond the end of the file");
    // A pixel offset of 0 is taken to mean that the rows follow the colour table directly.
    const uint64_t pixelsAt = pixelOffset != 0 ? pixelOffset : tableEnd;
    const int64_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits need 9 bytes, and (72 + 31) / 32 * 4 gives
    // 12.
    const uint64_t stride = (static_cast<uint64_t>(bits) * static_cast<uint64_t>(width) + 31) / 32 * 4;
    const uint64_t pixelBytes = stride * static_cast<uint64_t>(height);
    // The order of the tests matters: size - pixelsAt is only meaningful once pixelsAt is known
    // not to exceed size.
    if (pixelsAt > size || pixelBytes > size - pixelsAt)
        return Fail(error, "pixel rows beyond the end of the file");

    // Filled as a local and moved at the end, so a refused file leaves out unchanged.
    DibImage img;
    img.width = static_cast<int>(width);
    img.height = static_cast<int>(height);
    img.bitsPerPixel = bits;
    img.stride = static_cast<size_t>(stride);
    if (bits == 8) {
        img.palette.resize(static_cast<size_t>(colors));
        for (size_t i = 0; i < img.palette.size(); ++i)
            img.palette[i] = U32(data + tableAt + i * 4) & 0xFFFFFF;
    }
    img.rows.resize(static_cast<size_t>(pixelBytes));
    const uint8_t* pixels = data + pixelsAt;
    for (int64_t y = 0; y < height; ++y) {
        // Bottom-up files hold the last row first: with height 3, row 0 comes from stored row 2.
        const int64_t stored = rawHeight < 0 ? y : height - 1 - y;
        std::copy_n(pixels + stored * stride, stride, img.rows.begin() + y * stride);
    }
    out = std::move(img);
    return true;
}

bool ReadDibFile(const std::string& path, DibImage& out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, "cannot open the file");
    // An empty file gives size 0, which ReadDib refuses before it reads a byte.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadDib(bytes.data(), bytes.size(), out, error);
}

std::vector<PixelRun> TransparentRuns(const DibImage& image, uint32_t colorRef) {
    std::vector<PixelRun> runs;
    for (int y = 0; y < image.height; ++y) {
        int x = 0;
        while (x < image.width) {
            if (image.ColorRef(x, y) != colorRef) {
                ++x;
                continue;
            }
            // x ends one past the run: matches in columns 2, 3 and 4 give start 2 and end 5. A run
            // stops at the row's end, even if the next row begins with the same colour.
            const int start = x;
            while (x < image.width && image.ColorRef(x, y) == colorRef) ++x;
            runs.push_back({y, start, x});
        }
    }
    return runs;
}
