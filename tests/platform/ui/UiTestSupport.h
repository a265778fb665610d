#pragma once
// Runs the wxWidgets event loop of the main thread in tests until a condition holds.
#include <wx/app.h>
#include <wx/evtloop.h>

#include <chrono>
#include <functional>

namespace uitest {

// Dispatches events (and the calls queued for the UI thread) until done() or the time-out; false on
// time-out.
inline bool RunUiUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        loop.DispatchTimeout(5);
        wxTheApp->ProcessPendingEvents();
    }
    return true;
}

}  // namespace uitest
