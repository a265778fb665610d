#pragma once
// One thread's own connection to an X display (Xlib is made thread-aware once per process first).
#include <X11/Xlib.h>

#include <mutex>
#include <string>

#include "sys/Export.h"

namespace plat::screen {

// The X extension libraries keep process-wide lists of the displays that use each extension: the first
// call of an extension on a display adds to them and closing the display takes out (the generic-event
// list is freed when its last display goes). They are not safe against one thread doing the first while
// another does the second, so the first query of an extension on a display and every close hold this.
PLATFORM_API std::mutex& ExtensionListLock();

class PLATFORM_API XConnection {
public:
    XConnection() = default;
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    // Opens `name` (empty: $DISPLAY); false when the display cannot be reached.
    bool Open(const std::string& name);
    void Close();

    Display* Get() const { return display_; }
    Window Root() const { return display_ ? DefaultRootWindow(display_) : 0; }
    int Fd() const { return display_ ? ConnectionNumber(display_) : -1; }
    // Whether the server offers the extension (false without a connection).
    bool HasExtension(const char* name) const;

private:
    Display* display_ = nullptr;
};

}  // namespace plat::screen
