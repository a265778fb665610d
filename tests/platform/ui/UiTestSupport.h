#pragma once
// Runs the wxWidgets event loop of the main thread in tests until a condition holds; grabs what the X
// server shows of a window and counts its dark (text) pixels.
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/window.h>

#include <algorithm>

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

// What the X server shows of the window's client area, native child controls included.
inline wxImage GrabClientArea(wxWindow& w) {
    const wxSize size = w.GetClientSize();
    wxBitmap bitmap(size);
    wxMemoryDC memory(bitmap);
    wxClientDC window(&w);
    memory.Blit(0, 0, size.x, size.y, &window, 0, 0);
    memory.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

// What the screen shows in a rectangle (for windows of another process).
inline wxImage GrabScreen(const wxRect& r) {
    wxBitmap bitmap(r.GetSize());
    wxMemoryDC memory(bitmap);
    wxScreenDC screen;
    memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    memory.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

// Pixels inside the rectangle whose red, green and blue add up to less than the limit.
inline int DarkPixels(const wxImage& img, const wxRect& r, int limit = 240) {
    int dark = 0;
    for (int y = std::max(0, r.y); y < std::min(img.GetHeight(), r.GetBottom()); ++y)
        for (int x = std::max(0, r.x); x < std::min(img.GetWidth(), r.GetRight()); ++x)
            if (img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y) < limit) ++dark;
    return dark;
}

}  // namespace uitest
