#pragma once
// Text on the CLIPBOARD selection for a thread that owns an X connection and a window: notices when
// another client takes the selection and fetches its text, and serves its own text when it owns it.
// Text is Latin-1 on this interface (what RFB carries).
#include <X11/Xlib.h>

#include <functional>
#include <string>

#include "sys/Export.h"

namespace plat::screen {

class PLATFORM_API SelectionClipboard {
public:
    using TextFn = std::function<void(const std::string& latin1)>;

    // Watches ownership changes of CLIPBOARD for `window` on `display`; false without XFIXES.
    bool Open(Display* display, Window window);
    // Takes the selection with this text.
    void Own(const std::string& latin1);
    // Handles the events that concern the selection; true when `event` was one of them. Text another
    // client put on the clipboard reaches `onText` once it has been fetched.
    bool HandleEvent(const XEvent& event, const TextFn& onText);

private:
    void Answer(const XSelectionRequestEvent& request);

    Display* display_ = nullptr;
    Window window_ = 0;
    int fixesEventBase_ = 0;
    Atom clipboard_ = 0, targets_ = 0, utf8_ = 0, property_ = 0;
    std::string text_;
};

}  // namespace plat::screen
