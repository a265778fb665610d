#pragma once
// Stand-in for the screen-change hook library: reports the screen areas that were drawn and cursor
// changes of an X display (through DAMAGE and XFIXES) to a sink, on the thread that owns the connection
// and feeds its events to HookHandleEvent. Local input filtering is not offered here.
#include <X11/Xlib.h>

struct HookSink {
    virtual ~HookSink() = default;
    // A drawn screen rectangle, right and bottom exclusive.
    virtual void DrawRect(int left, int top, int right, int bottom) = 0;
    // The cursor shape changed; `serial` tells shapes apart (0 = the default arrow).
    virtual void CursorChanged(unsigned long serial) = 0;
};

// Starts reporting the root window's changes of `display` to `sink`; false when the display lacks DAMAGE
// or XFIXES.
bool SetHook(Display* display, HookSink* sink);
// Stops reporting for `display`.
bool UnSetHook(Display* display);
// Turns one event of the display into sink calls; true when it was a hook event.
bool HookHandleEvent(Display* display, const XEvent& event);
// Blocking the local keyboard or mouse is not available: always false.
bool SetKeyboardFilterHook(bool on);
bool SetMouseFilterHook(bool on);
