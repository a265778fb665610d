/*
 * Builds repeatable screen images in a chosen pixel format, feeds them to an encoder and works out
 * separately which bytes a viewer should get. A picture starts as 0xRRGGBB colours; Pack turns
 * each into a pixel value and the frame builders copy its low bytes into tightly packed rows.
 * TestPalette serves both Prepare and ExpectedPixel, so encoder and model look up the same
 * colours. Prepare comes before Encode, which hands over the frame, rectangle and output buffer
 * but no formats.
 */
#include "EncoderTestSupport.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace testfmt {

// Green is 255 - i, so no two entries are the same colour. Red and blue wrap at 256: entry 7 is
// red 14 (270 - 256), green 248, blue 6.
PixelTranslator::Palette TestPalette() {
    PixelTranslator::Palette palette;
    for (int i = 0; i < 256; ++i)
        palette[i] = PaletteRgb{uint8_t(i * 37 + 11), uint8_t(255 - i), uint8_t((i * i) >> 3)};
    return palette;
}

const char* ContentName(Content content) {
    switch (content) {
        case Content::Solid:
            return "solid";
        case Content::TwoColours:
            return "two colours";
        case Content::FewColours:
            return "few colours";
        case Content::Noise:
            return "noise";
        case Content::TextLike:
            return "text-like";
        case Content::Photo:
            return "photo";
        case Content::Mixed:
            return "mixed";
    }
    return "?";
}

namespace {

// A colour as 0xRRGGBB for the pattern at (x, y).
uint32_t PatternColour(Content content, int x, int y, std::mt19937& random) {
    switch (content) {
        case Content::Photo: {
            auto grain = [&](int v) { return uint32_t(std::clamp(v + int(random() % 25) - 12, 0, 255)); };
            return grain(40 + (x * 3) % 180) << 16 | grain(60 + (y * 2) % 170) << 8 |
                   grain(128 + ((x - y) / 3) % 100);
        }
        case Content::Mixed:
            // The parts keep the frame's own coordinates, so a frame needs at least 161 columns
            // and 97 rows to show all four.
            if (y >= 96) return x < 140 ? 0x2060A0 : PatternColour(Content::FewColours, x, y, random);
            if (x >= 160) return PatternColour(Content::Photo, x, y, random);
            return PatternColour(Content::TextLike, x, y, random);
        case Content::Solid:
            return 0x3366CC;
        case Content::TwoColours:
            return ((x / 5 + y / 3) & 1) ? 0xF0F0F0 : 0x102030;
        case Content::FewColours: {
            static const uint32_t kColours[5] = {0xFFFFFF, 0xC00000, 0x00A000, 0x0000E0, 0x808080};
            return kColours[(x / 7 + (y / 5) * 3 + (x * y) / 97) % 5];
        }
        case Content::Noise:
            return random() & 0xFFFFFF;
        case Content::TextLike: {
            // Character cells of 7 × 11 on white: dark strokes, a coloured link underline now and then.
            int cx = x % 7, cy = y % 11, cell = (x / 7) * 31 + (y / 11) * 17;
            if (cy == 10 && (cell % 5) == 0) return 0x0000EE;
            // The low four bits of cell each switch on one stroke: cell 31 has all four, cell 0
            // none. Strokes end at row 8, clear of the underline in row 10.
            bool stroke =
                (cx == 1 && cy > 1 && cy < 9 && (cell & 1)) || (cy == 5 && cx > 0 && cx < 5 && (cell & 2)) ||
                (cx == 4 && cy > 2 && cy < 9 && (cell & 4)) || (cy == 8 && cx > 1 && cx < 5 && (cell & 8));
            return stroke ? 0x101010 : 0xFFFFFF;
        }
    }
    return 0;
}

// Without true colour the three bytes are XORed into an index, not matched to the nearest palette
// entry: 0x3366CC gives 0x99. Equal colours share an index, but so may different ones. The value
// is in host order; bigEndian plays no part here.
uint32_t Pack(uint32_t rgb, const PixelFormat& format) {
    if (!format.trueColour) return (rgb ^ (rgb >> 8) ^ (rgb >> 16)) & 0xFF;  // an index of the palette
    auto part = [](uint32_t v, uint32_t max) { return (v * max + 127) / 255; };
    return part(rgb >> 16 & 0xFF, format.redMax) << format.redShift |
           part(rgb >> 8 & 0xFF, format.greenMax) << format.greenShift |
           part(rgb & 0xFF, format.blueMax) << format.blueShift;
}

}  // namespace

std::vector<uint8_t> MakeFrame(const PixelFormat& format, int width, int height, Content content,
                               uint32_t seed) {
    std::mt19937 random(seed);
    const int bpp = format.bitsPerPixel / 8;
    std::vector<uint8_t> frame(size_t(width) * height * bpp);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t v = Pack(PatternColour(content, x, y, random), format);
            std::memcpy(frame.data() + (size_t(y) * width + x) * bpp, &v,
                        bpp);  // host order, little-endian here
        }
    return frame;
}

std::vector<int> SmoothWalk(int width, int height, int top) {
    static const int kSteps[32] = {0, 1, 0, 2, 1, 0, 3, 1, 0, 2, 4, 0, 1, 5, 0, 2,
                                   1, 6, 0, 3, 1, 0, 7, 2, 1, 0, 4, 3, 0, 8, 5, 2};
    std::vector<int> walk(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        int v = (y * 5) % (top + 1), up = 1;
        for (int x = 0; x < width; ++x) {
            if (x > 0) {
                // Ramps up and down between 0 and top, turning only at the ends.
                const int step = kSteps[(x * 11 + y * 6) % 32];
                // The turned step is not checked again. With steps up to 8 it is sure to fit when
                // top is 15 or more: at top 31, v 28 and step 5 would reach 33, so v goes down to
                // 23.
                if (v + up * step < 0 || v + up * step > top) up = -up;
                v += up * step;
            }
            walk[size_t(y) * width + x] = v;
        }
    }
    return walk;
}

std::vector<uint32_t> SmoothPicture(int width, int height, const PixelFormat& viewer) {
    // The maxima must be non-zero, since triangle and to255 divide by them; a format like
    // kPalette8 cannot be the viewer here.
    const int rm = viewer.redMax, gm = viewer.greenMax, bm = viewer.blueMax;
    // Half the green range goes to the walk and the rest to the row's start g0, so their sum stays
    // within gm: for 63, at most 32 + 31.
    const int top = gm / 2;
    const std::vector<int> walk = SmoothWalk(width, height, top);
    // Rounds so that scaling back returns the same unit: 16 of 31 becomes 132, and (132 * 31 +
    // 127) / 255 is 16 again.
    auto to255 = [](int unit, int max) { return uint32_t((unit * 255 + max / 2) / max); };
    std::vector<uint32_t> picture(walk.size());
    auto triangle = [](int t, int max) {
        return t % (2 * max) <= max ? t % (2 * max) : 2 * max - t % (2 * max);
    };
    for (int y = 0; y < height; ++y) {
        const uint32_t r = to255(triangle(y / 2, rm), rm), b = to255(bm - triangle(y / 3, bm), bm);
        const int g0 = (y * 5) % (gm - top + 1);
        for (int x = 0; x < width; ++x)
            picture[size_t(y) * width + x] = r << 16 | to255(g0 + walk[size_t(y) * width + x], gm) << 8 | b;
    }
    return picture;
}

std::vector<uint8_t> MakeSmoothFrame(const PixelFormat& format, int width, int height,
                                     const PixelFormat& viewer) {
    const std::vector<uint32_t> picture = SmoothPicture(width, height, viewer);
    const int bpp = format.bitsPerPixel / 8;
    std::vector<uint8_t> frame(picture.size() * bpp);
    for (size_t i = 0; i < picture.size(); ++i) {
        const uint32_t v = Pack(picture[i], format);
        std::memcpy(frame.data() + i * bpp, &v, bpp);
    }
    return frame;
}

uint32_t LocalPixel(const std::vector<uint8_t>& frame, const PixelFormat& format, int width, int x, int y) {
    const int bpp = format.bitsPerPixel / 8;
    uint32_t v = 0;
    std::memcpy(&v, frame.data() + (size_t(y) * width + x) * bpp, bpp);
    return v;
}

std::vector<uint8_t> ExpectedPixel(uint32_t local, const PixelFormat& in, const PixelFormat& remote) {
    // With palettes on both sides the index passes through unchanged; a palette viewer of a
    // true-colour screen gets colours in kBGR233 instead.
    if (!remote.trueColour && !in.trueColour) return {uint8_t(local)};
    const PixelFormat& out = remote.trueColour ? remote : kBGR233;
    uint32_t r, g, b;
    if (in.trueColour) {
        auto scale = [](uint32_t v, uint32_t inMax, uint32_t outMax) {
            return (v * outMax + inMax / 2) / inMax;
        };
        // The shift binds tighter than &, so the field is moved down first and then masked; a
        // maximum must be one less than a power of two to serve as the mask.
        r = scale(local >> in.redShift & in.redMax, in.redMax, out.redMax);
        g = scale(local >> in.greenShift & in.greenMax, in.greenMax, out.greenMax);
        b = scale(local >> in.blueShift & in.blueMax, in.blueMax, out.blueMax);
    } else {
        PaletteRgb c = TestPalette()[local & 0xFF];
        r = (c.red * out.redMax + 127u) / 255;
        g = (c.green * out.greenMax + 127u) / 255;
        b = (c.blue * out.blueMax + 127u) / 255;
    }
    uint32_t v = r << out.redShift | g << out.greenShift | b << out.blueShift;
    const int bpp = out.bitsPerPixel / 8;
    std::vector<uint8_t> bytes(bpp);
    for (int i = 0; i < bpp; ++i) {
        // For two bytes, 0xF800 goes out as F8 00 when big-endian and as 00 F8 otherwise.
        int shift = out.bigEndian ? 8 * (bpp - 1 - i) : 8 * i;
        bytes[i] = uint8_t(v >> shift);
    }
    return bytes;
}

std::string FormatName(const PixelFormat& f) {
    return std::to_string(f.bitsPerPixel) + (f.trueColour ? "bpp" : "bpp-palette") +
           (f.bigEndian ? "-be" : "") + "-" + std::to_string(f.redMax) + "." + std::to_string(f.greenMax) +
           "." + std::to_string(f.blueMax) + "@" + std::to_string(f.redShift) + "." +
           std::to_string(f.greenShift) + "." + std::to_string(f.blueShift);
}

bool Prepare(scrEncoder& encoder, const PixelFormat& local, const PixelFormat& remote, int width,
             int height) {
    // The source is installed before the formats, so it is in place should either call ask for it.
    encoder.SetPaletteSource([](PixelTranslator::Palette& p) {
        p = TestPalette();
        return true;
    });
    return encoder.UseLocalFormat(local, width, height) && encoder.UseViewerFormat(remote);
}

Frame16::Frame16(int width, int height, uint16_t fill)
    : w(width), h(height), bytes(size_t(width) * size_t(height) * 2) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Set(x, y, fill);
}

void Frame16::Set(int x, int y, uint16_t v) {
    std::memcpy(&bytes[(size_t(y) * w + x) * 2], &v, 2);
}

// Looks at the tail behind capacity; a stray byte of 0xCD would go unnoticed, and length is not
// compared with capacity.
bool Encoded::CanaryIntact() const {
    for (size_t i = capacity; i < bytes.size(); ++i)
        if (bytes[i] != 0xCD) return false;
    return true;
}

Encoded Encode(scrEncoder& encoder, const std::vector<uint8_t>& frame, const ScrRect& rect, size_t capacity) {
    Encoded e;
    e.capacity = capacity;
    // The encoder is told capacity alone, so an overrun of up to kCanary bytes lands in memory
    // this vector owns, where CanaryIntact finds it. The fill must match the value tested there.
    e.bytes.assign(capacity + Encoded::kCanary, 0xCD);
    e.length = encoder.EncodeRectInto(frame.data(), e.bytes.data(), capacity, rect);
    return e;
}

}  // namespace testfmt
