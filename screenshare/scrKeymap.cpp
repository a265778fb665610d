/*
 * Turns a viewer's key and pointer events into input on the local display through one injector.
 * Keys are looked up by keysym, and Shift is adjusted around a character so that the key yields
 * the wanted level. Pointer events carry the full button state, so each is compared with the mask
 * kept from the one before to find presses and releases. Open must succeed first; until then the
 * event methods return without effect.
 */
#include "scrKeymap.h"

#include <X11/keysym.h>

#include <algorithm>

#include "ServerLog.h"

namespace {
constexpr const char* kModule = "scrKeymap";
}

bool scrKeymap::Open(const std::string& display) {
    return injector_.Open(display);
}

void scrKeymap::InjectKey(uint32_t keysym, bool down) {
    if (!injector_.IsOpen()) return;
    int level = 0;
    KeyCode code = injector_.KeyFor(keysym, &level);
    if (code == 0) {
        SCR_LOG(8, kModule, "ignoring unknown keysym %u", keysym);
        return;
    }
    // The secure attention sequence has no meaning here and is never passed on.
    if (down && (keysym == XK_Delete || keysym == XK_KP_Delete) &&
        (injector_.IsKeysymDown(XK_Control_L) || injector_.IsKeysymDown(XK_Control_R)) &&
        (injector_.IsKeysymDown(XK_Alt_L) || injector_.IsKeysymDown(XK_Alt_R))) {
        SCR_LOG(9, kModule, "dropping ctrl-alt-del");
        return;
    }
    SCR_LOG(9, kModule, "keyboard key: keysym %u(0x%x) keycode %u down %d", keysym, keysym, unsigned(code),
            down);
    const bool isModifier = (keysym >= XK_Shift_L && keysym <= XK_Hyper_R) || keysym == XK_ISO_Level3_Shift;
    // Releases, modifiers and levels above 1 go through unchanged. Shift matters only at the
    // moment a character key goes down.
    if (!down || isModifier || level > 1) {
        injector_.Key(code, down);
        injector_.Flush();
        return;
    }
    // A character key: Shift as its level needs it, restored afterwards.
    const KeyCode shiftL = injector_.KeyFor(XK_Shift_L, nullptr);
    const KeyCode shiftR = injector_.KeyFor(XK_Shift_R, nullptr);
    const bool leftDown = injector_.IsKeyDown(shiftL), rightDown = injector_.IsKeyDown(shiftR);
    bool pressed = false, releasedL = false, releasedR = false;
    // If the viewer already holds a Shift, level 1 needs no help and nothing is faked.
    if (level == 1 && !leftDown && !rightDown) {
        ServerLog::Instance().WriteLine(9, "fake %u down\n", unsigned(shiftL));
        injector_.Key(shiftL, true);
        pressed = true;
    } else if (level == 0) {
        // With left Shift held and a level 0 keysym, the sequence is Shift up, key down, Shift
        // down. The viewer's own Shift state is thus the same afterwards.
        if (leftDown) {
            injector_.Key(shiftL, false);
            releasedL = true;
        }
        if (rightDown) {
            injector_.Key(shiftR, false);
            releasedR = true;
        }
    }
    injector_.Key(code, true);
    if (releasedR) injector_.Key(shiftR, true);
    if (releasedL) injector_.Key(shiftL, true);
    if (pressed) {
        ServerLog::Instance().WriteLine(9, "fake %u up\n", unsigned(shiftL));
        injector_.Key(shiftL, false);
    }
    injector_.Flush();
}

void scrKeymap::InjectPointer(uint8_t mask, int x, int y) {
    if (!injector_.IsOpen()) return;
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not permit.
    x = std::clamp(x, 0, std::max(0, injector_.ScreenWidth() - 1));
    y = std::clamp(y, 0, std::max(0, injector_.ScreenHeight() - 1));
    // The move comes before the buttons so that a click lands at the new position.
    injector_.MoveTo(x, y);
    // Only changed bits act: going from mask 1 to 5 leaves 4, so button 3 is pressed and button 1
    // stays held.
    const uint8_t changed = mask ^ lastMask_;
    for (unsigned bit = 0; bit < 3; ++bit)
        if (changed & (1u << bit)) injector_.Button(bit + 1, (mask >> bit) & 1);
    // The wheel turns one notch on the press edge only.
    const uint8_t pressedNow = mask & ~lastMask_;
    // Bit 3 becomes button 4 and bit 4 button 5; if both appear in one event, only button 4 is
    // clicked.
    unsigned wheel = (pressedNow & 8) ? 4 : (pressedNow & 16) ? 5 : 0;
    if (wheel) {
        injector_.Button(wheel, true);
        injector_.Button(wheel, false);
    }
    lastMask_ = mask;
    injector_.Flush();
}

void scrKeymap::ReleaseHeld() {
    if (!injector_.IsOpen()) return;
    injector_.ReleaseAll();
    // Later events are compared with an empty mask again, so a button still set in the next one
    // counts as a new press.
    lastMask_ = 0;
}
