#pragma once
// The pointer's current image (size, hot spot, colour pixels with alpha) and the sources it comes from:
// the X server's cursor through XFixes, or any other implementation (tests draw their own).
#include <cstdint>
#include <vector>

#include "sys/Export.h"

namespace plat::screen {

struct CursorImage {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    int x = 0;  // where the hot spot is on the screen
    int y = 0;
    std::vector<uint32_t>
        argb;  // width × height pixels 0xAARRGGBB, rows top to bottom, colour not premultiplied
};

class PLATFORM_API CursorImageSource {
public:
    virtual ~CursorImageSource() = default;
    // The cursor the screen shows now; false when it cannot be read.
    virtual bool Current(CursorImage& image) = 0;
};

// Reads the cursor of an X display with XFixesGetCursorImage over a connection of its own, opened on
// first use. One thread at a time.
class PLATFORM_API XCursorImageSource : public CursorImageSource {
public:
    // Empty name: $DISPLAY.
    explicit XCursorImageSource(const char* displayName = "");
    ~XCursorImageSource() override;
    XCursorImageSource(const XCursorImageSource&) = delete;
    XCursorImageSource& operator=(const XCursorImageSource&) = delete;

    bool Current(CursorImage& image) override;

private:
    bool Open();

    std::vector<char> name_;
    void* display_ = nullptr;  // Display*
    bool opened_ = false;
    bool haveFixes_ = false;
};

}  // namespace plat::screen
