#pragma once
// A known picture on the test display for the screen-broadcast tests: a borderless window over the whole
// screen showing colour ramps and squares (or a busy picture of small tiles), and how close a decoded
// picture comes to it (PSNR).
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "RemoteScreenView.h"
// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool

namespace screentest {

using broadcast::ScreenPicture;

enum class Pattern {
    kRamps,  // colour ramps across and down, and a checkerboard of 64-pixel squares in blue
    kTiles,  // 16-pixel tiles of unrelated colours and shades: many times the coded bytes of the ramps
};

inline void PatternAt(int x, int y, int w, int h, uint8_t* bgr, Pattern pattern = Pattern::kRamps) {
    if (pattern == Pattern::kTiles) {
        // A colour per tile, lighter or darker in each of its four 8-pixel quarters.
        uint32_t v = static_cast<uint32_t>(x / 16) * 73856093u ^ static_cast<uint32_t>(y / 16) * 19349663u;
        v ^= v >> 13;
        v *= 0x5bd1e995u;
        v ^= v >> 15;
        const int shade = static_cast<int>((v >> (24 + (x / 8 % 2) + (y / 8 % 2) * 2)) & 7) * 16 - 56;
        for (int c = 0; c < 3; ++c)
            bgr[c] = static_cast<uint8_t>(60 + static_cast<int>((v >> (8 * c)) % 136) + shade);
        return;
    }
    bgr[2] = static_cast<uint8_t>(x * 255 / (w - 1));
    bgr[1] = static_cast<uint8_t>(y * 255 / (h - 1));
    bgr[0] = static_cast<uint8_t>(((x / 64 + y / 64) % 2) ? 220 : 30);
}

// A borderless window over the whole screen showing the pattern, until destroyed.
class PatternWindow {
public:
    explicit PatternWindow(Pattern pattern = Pattern::kRamps) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        const int screen = DefaultScreen(display_);
        width_ = DisplayWidth(display_, screen);
        height_ = DisplayHeight(display_, screen);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, width_, height_, 0,
                                CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        XMapRaised(display_, window_);
        XSync(display_, False);
        XImage* image =
            XCreateImage(display_, DefaultVisual(display_, screen), DefaultDepth(display_, screen), ZPixmap,
                         0, nullptr, width_, height_, 32, 0);
        image->data = static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * size_t(height_)));
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                uint8_t bgr[3];
                PatternAt(x, y, width_, height_, bgr, pattern);
                XPutPixel(image, x, y, uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0]);
            }
        GC gc = XCreateGC(display_, window_, 0, nullptr);
        XPutImage(display_, window_, gc, image, 0, 0, 0, 0, width_, height_);
        XFreeGC(display_, gc);
        XDestroyImage(image);
        XSync(display_, False);
    }
    ~PatternWindow() {
        if (!display_) return;
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    bool Ok() const { return display_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    int width_ = 0, height_ = 0;
};

inline double Psnr(const ScreenPicture& picture, int w, int h, Pattern pattern = Pattern::kRamps) {
    double squared = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t want[3];
            PatternAt(x, y, w, h, want, pattern);
            const uint8_t* got = picture.pixels.data() + (size_t(y) * size_t(picture.width) + size_t(x)) * 3;
            for (int c = 0; c < 3; ++c) squared += (double(got[c]) - want[c]) * (double(got[c]) - want[c]);
        }
    const double mse = squared / (double(w) * h * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace screentest
