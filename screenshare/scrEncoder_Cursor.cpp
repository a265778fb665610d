// Cursor shape pseudo-rectangles (XCursor and RichCursor) of the encoder base.
#include <cstring>

#include "ScrSocket.h"
#include "ServerLog.h"
#include "scrEncoder.h"
#include "screen/CursorImage.h"

namespace {

constexpr const char* kModule = "scrEncoder";
// Bounds both sides before any buffer is sized from them.
constexpr int kMaxCursorSide = 1024;

// The shape's mask has one bit per pixel, so partial transparency is cut at the middle: alpha 128
// is drawn, 127 is not.
bool Visible(uint32_t argb) {
    return (argb >> 24) >= 128;
}

// The bytes of an RGB colour in a true-colour pixel format (components rounded to the format's maxima).
void PutRgb(uint8_t* out, uint32_t rgb, const PixelFormat& f) {
    // Adding 127 rounds to the nearest step: 128 with a maximum of 31 gives (3968 + 127) / 255 =
    // 16.
    auto part = [](uint32_t c, uint32_t max) { return (c * max + 127) / 255; };
    const uint32_t v = part(rgb >> 16 & 0xFF, f.redMax) << f.redShift |
                       part(rgb >> 8 & 0xFF, f.greenMax) << f.greenShift |
                       part(rgb & 0xFF, f.blueMax) << f.blueShift;
    const int bpp = f.bitsPerPixel / 8;
    // Writes the bytes in the viewer's order: a 16-bit 0xF800 becomes F8 00 in big-endian and 00
    // F8 in little-endian.
    for (int i = 0; i < bpp; ++i) out[i] = uint8_t(v >> (f.bigEndian ? 8 * (bpp - 1 - i) : 8 * i));
}

}  // namespace

// One pass over the image builds the mask and finds out whether the cursor is black and white;
// that decides the message. Each failing return comes before out is resized, so out is empty
// whenever the answer is false.
bool scrEncoder::BuildCursorShape(const plat::screen::CursorImage& image, std::vector<uint8_t>& out) const {
    out.clear();
    if (!xCursor_ && !richCursor_) return false;
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || w > kMaxCursorSide || h > kMaxCursorSide ||
        image.argb.size() != size_t(w) * size_t(h)) {
        SCR_LOG(9, kModule, "cursor image has no usable size.");
        return false;
    }
    // Rows are padded to whole bytes: a width of 17 takes (17 + 7) / 8 = 3 bytes.
    const size_t rowBytes = size_t(w + 7) / 8, maskBytes = rowBytes * size_t(h);
    std::vector<uint8_t> mask(maskBytes, 0);
    bool mono = true;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = image.argb[size_t(y) * w + x];
            if (!Visible(p)) continue;
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's second byte.
            mask[size_t(y) * rowBytes + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            const uint32_t rgb = p & 0xFFFFFF;
            // Only visible pixels reach this test, so colours hidden under transparency do not
            // rule out XCursor.
            if (rgb != 0 && rgb != 0xFFFFFF) mono = false;
        }
    // The header's position fields carry the hot spot, while its width and height carry the
    // cursor's size.
    const ScrRect shape{image.hotX, image.hotY, image.hotX + w, image.hotY + h};
    if (mono && xCursor_) {
        // Foreground black, background white; a set bitmap bit selects the foreground.
        out.resize(kHeaderSize + 6 + 2 * maskBytes);
        WriteHeader(out.data(), shape, kEncodingXCursor);
        uint8_t* p = out.data() + kHeaderSize;
        const uint8_t colours[6] = {0, 0, 0, 255, 255, 255};
        std::memcpy(p, colours, 6);
        uint8_t* bitmap = p + 6;
        std::memset(bitmap, 0, maskBytes);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t px = image.argb[size_t(y) * w + x];
                // A visible white pixel stays 0 here and is told from a transparent one by its
                // mask bit.
                if (Visible(px) && (px & 0xFFFFFF) == 0)
                    bitmap[size_t(y) * rowBytes + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            }
        std::memcpy(bitmap + maskBytes, mask.data(), maskBytes);
        return true;
    }
    // Reached by coloured cursors, and by black and white ones when XCursor is off.
    if (!richCursor_) return false;
    const PixelFormat& format = translator_.TranslatedFormat();
    // The pixels are built straight from RGB components, which needs a true-colour format; palette
    // viewers get no shape from here.
    if (!translator_.Ready() || !format.trueColour) return false;
    const size_t bpp = size_t(format.bitsPerPixel / 8);
    // A 32 x 32 cursor at 4 bytes per pixel takes 12 + 4096 + 128 = 4236 bytes.
    out.resize(kHeaderSize + size_t(w) * size_t(h) * bpp + maskBytes);
    WriteHeader(out.data(), shape, kEncodingRichCursor);
    uint8_t* pixels = out.data() + kHeaderSize;
    // Pixels outside the mask are written as black, whatever colour the image holds there.
    for (size_t i = 0; i < image.argb.size(); ++i)
        PutRgb(pixels + i * bpp, Visible(image.argb[i]) ? image.argb[i] & 0xFFFFFF : 0, format);
    std::memcpy(pixels + image.argb.size() * bpp, mask.data(), maskBytes);
    return true;
}

bool scrEncoder::WriteCursorShape(ScrSocket* socket, plat::screen::CursorImageSource& source) {
    if (!xCursor_ && !richCursor_) return false;
    plat::screen::CursorImage image;
    if (!source.Current(image)) {
        SCR_LOG(9, kModule, "cursor image is not available.");
        return false;
    }
    std::vector<uint8_t> shape;
    if (!BuildCursorShape(image, shape)) return false;
    return socket->QueueBytes(shape.data(), shape.size());
}

bool scrEncoder::WriteEmptyCursorShape(ScrSocket* socket) {
    uint8_t header[kHeaderSize];
    // Only the header is sent, with no colours, bitmap or mask behind it. The switches just choose
    // the encoding number here; whether either is on is not checked.
    WriteHeader(header, ScrRect{}, xCursor_ ? kEncodingXCursor : kEncodingRichCursor);
    return socket->QueueBytes(header, sizeof header);
}
