#include "screen/InputInjector.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <vector>

namespace plat::screen {

InputInjector::~InputInjector() {
    if (IsOpen()) ReleaseAll();
}

bool InputInjector::Open(const std::string& display) {
    if (!connection_.Open(display)) return false;
    int event, error, major, minor;
    bool ok;
    {
        std::lock_guard<std::mutex> lists(ExtensionListLock());
        ok = XTestQueryExtension(connection_.Get(), &event, &error, &major, &minor);
    }
    if (!ok) {
        connection_.Close();
        return false;
    }
    return true;
}

KeyCode InputInjector::KeyFor(KeySym keysym, int* level) const {
    Display* display = connection_.Get();
    if (!display) return 0;
    KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0) return 0;
    int found = 0;
    for (int l = 0; l < 4; ++l)
        if (XkbKeycodeToKeysym(display, code, 0, l) == keysym) {
            found = l;
            break;
        }
    if (level) *level = found;
    return code;
}

bool InputInjector::IsKeyDown(KeyCode code) const {
    Display* display = connection_.Get();
    if (!display || code == 0) return false;
    char keys[32];
    XQueryKeymap(display, keys);
    return (keys[code / 8] >> (code % 8)) & 1;
}

bool InputInjector::IsKeysymDown(KeySym keysym) const {
    Display* display = connection_.Get();
    return display && IsKeyDown(XKeysymToKeycode(display, keysym));
}

void InputInjector::Key(KeyCode code, bool down) {
    Display* display = connection_.Get();
    if (!display || code == 0) return;
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    if (down)
        keysDown_.insert(code);
    else
        keysDown_.erase(code);
}

void InputInjector::MoveTo(int x, int y) {
    Display* display = connection_.Get();
    if (!display) return;
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
}

void InputInjector::Button(unsigned button, bool down) {
    Display* display = connection_.Get();
    if (!display) return;
    XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
    if (down)
        buttonsDown_.insert(button);
    else
        buttonsDown_.erase(button);
}

void InputInjector::ReleaseAll() {
    Display* display = connection_.Get();
    if (!display) return;
    std::vector<KeyCode> keys(keysDown_.begin(), keysDown_.end());
    for (KeyCode code : keys) Key(code, false);
    std::vector<unsigned> buttons(buttonsDown_.begin(), buttonsDown_.end());
    for (unsigned button : buttons) Button(button, false);
    Flush();
}

void InputInjector::Flush() {
    if (Display* display = connection_.Get()) XFlush(display);
}

int InputInjector::ScreenWidth() const {
    Display* display = connection_.Get();
    return display ? DisplayWidth(display, DefaultScreen(display)) : 0;
}

int InputInjector::ScreenHeight() const {
    Display* display = connection_.Get();
    return display ? DisplayHeight(display, DefaultScreen(display)) : 0;
}

}  // namespace plat::screen
