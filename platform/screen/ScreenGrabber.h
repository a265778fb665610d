#pragma once
// Reads the pixels of the root window into one full-screen image: through a shared-memory image when
// the display offers it (each grab fills a band of whole rows), else through plain XGetImage.
#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sys/Export.h"

namespace plat::screen {

// How the screen's pixels are laid out in the images this grabber produces.
struct ScreenFormat {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int depth = 0;
    bool bigEndian = false;
    unsigned long redMask = 0, greenMask = 0, blueMask = 0;
    bool operator==(const ScreenFormat&) const = default;
};

class PLATFORM_API ScreenGrabber {
public:
    ScreenGrabber() = default;
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    // Sets up for the root window of `display` (used only on the calling thread). allowShm false forces
    // the XGetImage path. False for a screen it cannot serve (no true-colour visual, odd pixel sizes).
    bool Open(Display* display, bool allowShm = true);
    void Close();

    const ScreenFormat& Format() const { return format_; }
    bool UsingShm() const { return shmImage_ != nullptr; }

    // Grabs rows [top, bottom) of the whole screen width into the image; false when the server refused.
    bool GrabRows(int top, int bottom);
    // The image: row y starts at Row(y); rows are Stride() bytes apart (the X image's bytes per line).
    const uint8_t* Row(int y) const { return pixels_ + size_t(y) * size_t(stride_); }
    int Stride() const { return stride_; }
    // Copies a rectangle of the image into `dest`, whose rows are destStride bytes apart.
    void CopyOut(int left, int top, int right, int bottom, uint8_t* dest, size_t destStride) const;

private:
    bool OpenShm();

    Display* display_ = nullptr;
    Window root_ = 0;
    ScreenFormat format_;
    XImage* shmImage_ = nullptr;
    void* shmInfo_ = nullptr;  // XShmSegmentInfo
    std::vector<uint8_t> plain_;
    uint8_t* pixels_ = nullptr;
    int stride_ = 0;
};

}  // namespace plat::screen
