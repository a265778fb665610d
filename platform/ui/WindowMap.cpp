/*
 * Keeps one shared map from target handles to their windows.
 */
#include "ui/WindowMap.h"

#include <map>

namespace plat::ui {

namespace {
std::map<uint64_t, wxWindow*>& Windows() {
    static std::map<uint64_t, wxWindow*> windows;
    return windows;
}
}  // namespace

// The map doesn't own the windows, so an entry must be cleared before its window is destroyed.
void SetTargetWindow(Hwnd target, wxWindow* window) {
    if (!target) return;
    if (window)
        Windows()[target.value] = window;
    else
        Windows().erase(target.value);
}

wxWindow* TargetWindow(Hwnd target) {
    auto it = Windows().find(target.value);
    return it == Windows().end() ? nullptr : it->second;
}

}  // namespace plat::ui
