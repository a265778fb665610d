#include "screen/CursorImage.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstring>

#include "screen/XConnection.h"

namespace plat::screen {

XCursorImageSource::XCursorImageSource(const char* displayName) {
    const size_t n = displayName ? std::strlen(displayName) : 0;
    name_.assign(displayName ? displayName : "", displayName ? displayName + n : nullptr);
    name_.push_back('\0');
}

XCursorImageSource::~XCursorImageSource() {
    if (!display_) return;
    std::lock_guard<std::mutex> lists(ExtensionListLock());
    XCloseDisplay(static_cast<Display*>(display_));
}

bool XCursorImageSource::Open() {
    if (opened_) return display_ != nullptr && haveFixes_;
    opened_ = true;
    XInitThreads();
    Display* display = XOpenDisplay(name_[0] ? name_.data() : nullptr);
    if (!display) return false;
    display_ = display;
    int event = 0, error = 0;
    std::lock_guard<std::mutex> lists(ExtensionListLock());
    haveFixes_ = XFixesQueryExtension(display, &event, &error) != 0;
    return haveFixes_;
}

bool XCursorImageSource::Current(CursorImage& image) {
    if (!Open()) return false;
    XFixesCursorImage* cursor = XFixesGetCursorImage(static_cast<Display*>(display_));
    if (!cursor) return false;
    image.width = cursor->width;
    image.height = cursor->height;
    image.hotX = cursor->xhot;
    image.hotY = cursor->yhot;
    image.x = cursor->x;
    image.y = cursor->y;
    const size_t count = size_t(cursor->width) * size_t(cursor->height);
    image.argb.resize(count);
    // The pixels come as an array of unsigned long, one premultiplied ARGB value in the low 32 bits of each.
    for (size_t i = 0; i < count; ++i) {
        const uint32_t v = uint32_t(cursor->pixels[i]);
        const uint32_t a = v >> 24;
        if (a == 0 || a == 255) {
            image.argb[i] = a == 0 ? 0 : v;
            continue;
        }
        auto plain = [a](uint32_t c) { return c * 255 / a > 255 ? 255u : c * 255 / a; };
        image.argb[i] = a << 24 | plain(v >> 16 & 0xFF) << 16 | plain(v >> 8 & 0xFF) << 8 | plain(v & 0xFF);
    }
    XFree(cursor);
    return true;
}

}  // namespace plat::screen
