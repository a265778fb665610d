#pragma once
// The whole desktop as one 24-bit bottom-up picture for the screen broadcast: the root window read with
// XShm on the thread that opened it. The picture's width is the screen's rounded up to a multiple of 16
// (the coder works in whole macroblocks; the extra columns are black) and its height rounded up to even.
#include <cstdint>
#include <memory>
#include <string>

namespace broadcast {

class DesktopSource {
public:
    virtual ~DesktopSource() = default;
    // Opens on the calling thread, which alone uses the source afterwards; false when it cannot capture.
    virtual bool Open() = 0;
    virtual int Width() const = 0;   // of the picture: a multiple of 16
    virtual int Height() const = 0;  // of the picture: even
    // Fills Width() x Height() x 3 bytes, rows bottom-up, pixels blue-green-red; false when refused.
    virtual bool Grab(uint8_t* picture) = 0;
};

// False on a Wayland session or without an X display: the desktop cannot be read there.
bool CanCaptureDesktop();

// The X11 desktop of `displayName` (empty: $DISPLAY).
std::unique_ptr<DesktopSource> MakeX11Desktop(const std::string& displayName = {});

// Rounds a screen size up to what the coder takes.
inline int CodedWidth(int width) {
    return (width + 15) / 16 * 16;
}
inline int CodedHeight(int height) {
    return (height + 1) / 2 * 2;
}

}  // namespace broadcast
