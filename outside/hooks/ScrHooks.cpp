/*
 * Turns damage and cursor notifications of a display's root window into sink calls. SetHook stores
 * one entry per display, HookHandleEvent looks it up for each event it is given, and UnSetHook
 * removes it. The mutex guards only the map: lookups copy the entry and unlock first, so no lock
 * is held during Xlib or sink calls.
 */
#include "ScrHooks.h"

#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

#include <map>
#include <mutex>

namespace {

struct Hook {
    // Not owned: it must outlive the hook.
    HookSink* sink = nullptr;
    Damage damage = 0;
    int damageEventBase = 0;
    int fixesEventBase = 0;
};

std::mutex hooksLock;
std::map<Display*, Hook> hooks;

}  // namespace

bool SetHook(Display* display, HookSink* sink) {
    if (!display || !sink) return false;
    Hook hook;
    hook.sink = sink;
    int error;
    // The server assigns extension event numbers at run time, so the bases are kept for matching
    // events later.
    if (!XDamageQueryExtension(display, &hook.damageEventBase, &error)) return false;
    if (!XFixesQueryExtension(display, &hook.fixesEventBase, &error)) return false;
    Window root = DefaultRootWindow(display);
    // NonEmpty sends one event when the damage stops being empty, then stays silent until it is
    // subtracted.
    hook.damage = XDamageCreate(display, root, XDamageReportNonEmpty);
    XFixesSelectCursorInput(display, root, XFixesDisplayCursorNotifyMask);
    // Xlib buffers requests; without the flush they could wait unsent.
    XFlush(display);
    std::lock_guard<std::mutex> guard(hooksLock);
    hooks[display] = hook;
    return true;
}

bool UnSetHook(Display* display) {
    Hook hook;
    {
        std::lock_guard<std::mutex> guard(hooksLock);
        auto it = hooks.find(display);
        if (it == hooks.end()) return false;
        hook = it->second;
        hooks.erase(it);
    }
    XDamageDestroy(display, hook.damage);
    // An empty mask ends the cursor notifications.
    XFixesSelectCursorInput(display, DefaultRootWindow(display), 0);
    XFlush(display);
    return true;
}

bool HookHandleEvent(Display* display, const XEvent& event) {
    Hook hook;
    {
        std::lock_guard<std::mutex> guard(hooksLock);
        auto it = hooks.find(display);
        if (it == hooks.end()) return false;
        hook = it->second;
    }
    if (event.type == hook.damageEventBase + XDamageNotify) {
        // Take everything drawn so far in one go; the next drawing raises a new notification.
        XserverRegion parts = XFixesCreateRegion(display, nullptr, 0);
        // None as the repair region clears all the damage, and parts receives what was cleared.
        XDamageSubtract(display, hook.damage, None, parts);
        int count = 0;
        XRectangle* rects = XFixesFetchRegion(display, parts, &count);
        // Width and height become exclusive edges: x 10 with width 20 gives left 10, right 30.
        for (int i = 0; i < count; ++i)
            hook.sink->DrawRect(rects[i].x, rects[i].y, rects[i].x + rects[i].width,
                                rects[i].y + rects[i].height);
        if (rects) XFree(rects);
        XFixesDestroyRegion(display, parts);
        return true;
    }
    if (event.type == hook.fixesEventBase + XFixesCursorNotify) {
        const auto& notify = reinterpret_cast<const XFixesCursorNotifyEvent&>(event);
        hook.sink->CursorChanged(notify.cursor_serial);
        return true;
    }
    // Not a hook event, so the caller can handle it itself.
    return false;
}

bool SetKeyboardFilterHook(bool) {
    return false;
}
bool SetMouseFilterHook(bool) {
    return false;
}
