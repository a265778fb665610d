#pragma once
// What the meeting state needs of a participant's video window: its message target and the time its last
// video packet arrived. The window class of the video engine implements it.
#include <cstdint>

#include "ui/MessageRegistry.h"

class CSmallVideo {
public:
    virtual ~CSmallVideo() = default;
    // The window's message target (WM_CLOSE closes it on the UI thread).
    virtual plat::ui::Hwnd GetHwnd() const = 0;
    // Seconds since 1970 at which the last video packet for this window arrived; 0 before the first.
    virtual uint32_t GetLastFrameTime() const = 0;
    // The main-place window, on the UI thread: shows the video of this user from now on (0: nobody).
    virtual void ShowUser(uint32_t /*user*/) {}
    // The main-place window, on the UI thread: clears the picture.
    virtual void Blank() {}
};
