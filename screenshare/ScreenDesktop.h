#pragma once
// What a viewer's framebuffer and the server need of the local screen: its description, grabs of
// rectangles and of the cursor (on the desktop's own thread), the clipboard, and a wake-up for an
// update cycle. scrDesktop is the one over X; tests use in-memory screens.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "PixelFormat.h"
#include "ScrRect.h"
#include "screen/CursorImage.h"

class ScreenDesktop : public plat::screen::CursorImageSource {
public:
    ~ScreenDesktop() override = default;

    // Starts the desktop's thread and waits for its start-up result.
    virtual bool Init() = 0;
    // True while the desktop's thread runs its loop.
    virtual bool Running() const = 0;
    // Asks the desktop's thread to run an update cycle at once.
    virtual void Wake() = 0;
    // Puts text from a viewer on the local clipboard (any thread).
    virtual void PutClipboardText(const std::string& latin1) = 0;

    virtual void DescribeDisplay(ScreenInfo& info) const = 0;
    // Bytes of one packed screen image (width × height × bytes per pixel).
    virtual size_t FrameBufferSize() const = 0;
    // Copies a rectangle of the screen into a packed screen image at the same place.
    virtual void CopyScreenRect(const ScrRect& rect, uint8_t* dest) = 0;
    // Where the cursor is drawn now (empty when it is not known).
    virtual ScrRect CursorArea() = 0;
    // Draws the cursor into a packed screen image.
    virtual void CopyCursorArea(uint8_t* dest) = 0;
    // Tells cursor shapes apart (0: the default).
    virtual unsigned long CurrentCursor() const = 0;
    // The cursor's image for shape updates (desktop thread); false when there is none to read.
    bool Current(plat::screen::CursorImage&) override { return false; }
    // Where the pointer's hot spot is (desktop thread); false when it cannot be read.
    virtual bool PointerPosition(ScrPoint& at) {
        plat::screen::CursorImage image;
        if (!Current(image)) return false;
        at = ScrPoint{image.x, image.y};
        return true;
    }
    // Guards the desktop's grab image; taken alone.
    std::mutex& BitmapLock() { return bitmapLock_; }

private:
    std::mutex bitmapLock_;
};
