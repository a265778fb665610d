/*
 * Captures the X11 root window and converts it to a padded 24-bit picture. Open connects, starts
 * the grabber and derives the picture size and the colour shifts from the screen's format; Grab
 * relies on these and must come after a successful Open. Each Grab fetches all rows, then copies
 * them directly or decodes every pixel through the colour masks.
 */
#include "DesktopPicture.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "screen/ScreenGrabber.h"
#include "screen/XConnection.h"

namespace broadcast {

namespace {

// Where a colour mask's top eight bits lie: the shift that brings them to bits 0..7 (negative: left).
int TopByteShift(unsigned long mask) {
    // A mask without bits has no top bit to search for; the loop below would not end.
    if (!mask) return 0;
    int high = 63;
    while (!(mask >> high & 1)) --high;
    // Mask 0xF800 has its top bit at 15 and gives 8; mask 0x1F has it at 4 and gives -3, a shift
    // to the left.
    return high - 7;
}

uint8_t Channel(uint32_t pixel, unsigned long mask, int shift) {
    const uint32_t bits = pixel & static_cast<uint32_t>(mask);
    uint32_t v = shift >= 0 ? bits >> shift : bits << -shift;
    v &= 0xFF;
    // Fewer than eight bits: the top ones repeat into the low ones (31 becomes 255).
    const int width = __builtin_popcountl(mask);
    // For mask 0x1F a full 31 is shifted to 248; 248 >> 5 adds 7 and makes 255.
    if (width > 0 && width < 8) v |= v >> width;
    return static_cast<uint8_t>(v);
}

class X11Desktop final : public DesktopSource {
public:
    explicit X11Desktop(std::string name) : name_(std::move(name)) {}

    bool Open() override {
        if (!CanCaptureDesktop() || !connection_.Open(name_)) return false;
        if (!grabber_.Open(connection_.Get())) return false;
        const auto& f = grabber_.Format();
        // A 1366 x 767 screen gives a 1376 x 768 picture.
        width_ = CodedWidth(f.width);
        height_ = CodedHeight(f.height);
        shiftR_ = TopByteShift(f.redMask);
        shiftG_ = TopByteShift(f.greenMask);
        shiftB_ = TopByteShift(f.blueMask);
        // In this layout the bytes in memory already run blue, green, red, unused, so Grab can
        // copy three of every four without decoding.
        fast_ = f.bitsPerPixel == 32 && !f.bigEndian && f.redMask == 0xFF0000 && f.greenMask == 0xFF00 &&
                f.blueMask == 0xFF;
        return true;
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }

    bool Grab(uint8_t* picture) override {
        const auto& f = grabber_.Format();
        if (!grabber_.GrabRows(0, f.height)) return false;
        const size_t stride = size_t(width_) * 3;
        // Blackens the padding that the copy below does not reach: the columns right of the screen
        // and, for an odd screen height, the picture's first row, which is its bottom one.
        std::memset(picture, 0, stride * size_t(height_));
        for (int y = 0; y < f.height; ++y) {
            // Bottom-up: the screen's top row is the picture's last.
            uint8_t* out = picture + size_t(height_ - 1 - y) * stride;
            const uint8_t* in = grabber_.Row(y);
            if (fast_) {
                for (int x = 0; x < f.width; ++x, in += 4, out += 3) {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                }
                continue;
            }
            const int bytes = f.bitsPerPixel / 8;
            for (int x = 0; x < f.width; ++x, in += bytes, out += 3) {
                uint32_t p = 0;
                if (bytes == 4)
                    p = f.bigEndian
                            ? uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | in[3]
                            : uint32_t(in[3]) << 24 | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
                else
                    p = f.bigEndian ? uint32_t(in[0]) << 8 | in[1] : uint32_t(in[1]) << 8 | in[0];
                out[0] = Channel(p, f.blueMask, shiftB_);
                out[1] = Channel(p, f.greenMask, shiftG_);
                out[2] = Channel(p, f.redMask, shiftR_);
            }
        }
        return true;
    }

private:
    std::string name_;
    plat::screen::XConnection connection_;
    // Declared after the connection it was opened on, so it is destroyed before it.
    plat::screen::ScreenGrabber grabber_;
    int width_ = 0, height_ = 0;
    int shiftR_ = 0, shiftG_ = 0, shiftB_ = 0;
    bool fast_ = false;
};

}  // namespace

bool CanCaptureDesktop() {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    // A Wayland session often sets DISPLAY for XWayland too, so the session type has to be checked
    // first.
    if (session && std::strcmp(session, "wayland") == 0) return false;
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

std::unique_ptr<DesktopSource> MakeX11Desktop(const std::string& displayName) {
    return std::make_unique<X11Desktop>(displayName);
}

}  // namespace broadcast
