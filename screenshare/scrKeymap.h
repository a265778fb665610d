#pragma once
// One viewer's keyboard and pointer on the local display: turns RFB key events (X keysyms) into key
// presses, faking Shift for the character's level and putting it back afterwards, and RFB pointer events
// into motion, button and wheel clicks. What the viewer still holds when it goes is let go.
#include <cstdint>
#include <string>

#include "screen/InputInjector.h"

class scrKeymap {
public:
    // Opens its own connection to `display` on the calling thread; false when injection is impossible.
    bool Open(const std::string& display);
    bool IsOpen() const { return injector_.IsOpen(); }

    void InjectKey(uint32_t keysym, bool down);
    void InjectPointer(uint8_t buttonMask, int x, int y);
    // Releases every key and button this viewer holds down.
    void ReleaseHeld();

private:
    plat::screen::InputInjector injector_;
    uint8_t lastMask_ = 0;
};
