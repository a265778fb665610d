#pragma once
// Screen contents, pixel formats and an expected-pixel model for the translation and encoder tests. The
// expected pixels are computed from the RFB pixel-format rules directly, not through the translator.
#include <cstdint>
#include <string>
#include <vector>

#include "PixelFormat.h"
#include "PixelTranslator.h"
#include "scrEncoder.h"

namespace testfmt {

inline constexpr PixelFormat kLocal32{32, 24, 0, 1, 255, 255, 255, 16, 8, 0};
inline constexpr PixelFormat kLocal16{16, 16, 0, 1, 31, 63, 31, 11, 5, 0};
inline constexpr PixelFormat kLocal8Palette{8, 8, 0, 0, 0, 0, 0, 0, 0, 0};

inline constexpr PixelFormat kRgb332{8, 8, 0, 1, 7, 7, 3, 5, 2, 0};
inline constexpr PixelFormat kPalette8{8, 8, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr PixelFormat kRgb565{16, 16, 0, 1, 31, 63, 31, 11, 5, 0};
inline constexpr PixelFormat kRgb565BE{16, 16, 1, 1, 31, 63, 31, 11, 5, 0};
inline constexpr PixelFormat kRgb888{32, 24, 0, 1, 255, 255, 255, 16, 8, 0};
inline constexpr PixelFormat kBgr888BE{32, 24, 1, 1, 255, 255, 255, 0, 8, 16};

// The palette of the 8-bit palette screen in these tests.
PixelTranslator::Palette TestPalette();

// Photo: smooth gradients with grain; Mixed: text, a photo, a large solid area and few-colour strips.
enum class Content { Solid, TwoColours, FewColours, Noise, TextLike, Photo, Mixed };
const char* ContentName(Content content);

// A screen image of `format` (rows packed) showing `content`.
std::vector<uint8_t> MakeFrame(const PixelFormat& format, int width, int height, Content content,
                               uint32_t seed = 1);

// Offsets 0..top along each row of a width × height picture, stepping 0 to 8 from pixel to pixel with
// the small steps the more frequent (ten steps in 32 are 0, seven 1, five 2, three 3, ...): differences
// whose histogram falls off like that of a photograph, which is what makes a picture smooth for Tight.
std::vector<int> SmoothWalk(int width, int height, int top);

// A many-coloured picture (0xRRGGBB per pixel, rows packed) that is smooth at the component scale of
// `viewer`: along a row only green moves, by the SmoothWalk steps in the viewer's units, and red and
// blue change from row to row. Each component is scaled to 0..255 so that translating it to the viewer
// gives the unit back exactly.
std::vector<uint32_t> SmoothPicture(int width, int height, const PixelFormat& viewer);
// SmoothPicture as a screen image of `format`.
std::vector<uint8_t> MakeSmoothFrame(const PixelFormat& format, int width, int height,
                                     const PixelFormat& viewer);

// The bytes a viewer of `remote` must receive for the local pixel value `local`.
std::vector<uint8_t> ExpectedPixel(uint32_t local, const PixelFormat& in, const PixelFormat& remote);

// The local pixel value at (x, y) of a packed frame.
uint32_t LocalPixel(const std::vector<uint8_t>& frame, const PixelFormat& format, int width, int x, int y);

std::string FormatName(const PixelFormat& format);

// Gives the encoder the test palette and the two formats; false when either format is refused.
bool Prepare(scrEncoder& encoder, const PixelFormat& local, const PixelFormat& remote, int width, int height);

// A 16-bit screen (or viewer) image whose pixels the test sets by hand, in host byte order.
struct Frame16 {
    int w, h;
    std::vector<uint8_t> bytes;
    Frame16(int width, int height, uint16_t fill);
    void Set(int x, int y, uint16_t v);
};

// An encoder's output in a buffer of exactly `capacity` bytes followed by a canary tail.
struct Encoded {
    static constexpr size_t kCanary = 64;
    std::vector<uint8_t> bytes;
    size_t length = 0;
    size_t capacity = 0;
    bool CanaryIntact() const;
};

// EncodeRectInto of `rect` into a fresh buffer of `capacity` bytes with a canary behind it.
Encoded Encode(scrEncoder& encoder, const std::vector<uint8_t>& frame, const ScrRect& rect, size_t capacity);

}  // namespace testfmt
