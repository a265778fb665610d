#pragma once
// Synthetic keyboard and pointer input through the XTEST extension on the caller's own X connection.
// It remembers the keys and buttons it holds down, so that they can all be let go at once.
#include <X11/Xlib.h>

#include <cstdint>
#include <set>
#include <string>

#include "screen/XConnection.h"
#include "sys/Export.h"

namespace plat::screen {

class PLATFORM_API InputInjector {
public:
    InputInjector() = default;
    ~InputInjector();
    InputInjector(const InputInjector&) = delete;
    InputInjector& operator=(const InputInjector&) = delete;

    // Opens its own connection to `display`; false without a display or without XTEST.
    bool Open(const std::string& display);
    bool IsOpen() const { return connection_.Get() != nullptr; }

    // The key code that produces `keysym` and the shift level it needs (0 plain, 1 with Shift, 2 and up
    // other levels); 0 when the keyboard map has no key for it.
    KeyCode KeyFor(KeySym keysym, int* level) const;
    // True when the key is down on the keyboard as the server sees it.
    bool IsKeyDown(KeyCode code) const;
    bool IsKeysymDown(KeySym keysym) const;

    void Key(KeyCode code, bool down);
    void MoveTo(int x, int y);
    void Button(unsigned button, bool down);
    // Lets go of every key and button this injector still holds down.
    void ReleaseAll();
    void Flush();

    int ScreenWidth() const;
    int ScreenHeight() const;

private:
    XConnection connection_;
    std::set<KeyCode> keysDown_;
    std::set<unsigned> buttonsDown_;
};

}  // namespace plat::screen
