#pragma once
// A press-and-hold button of the camera console: drawn up or down, it reports the left button going down
// on it and the click that releases it.
#include <wx/window.h>

#include <functional>

class CHoldButton : public wxWindow {
public:
    CHoldButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                const wxSize& size);
    void OnPress(std::function<void()> fn) { press_ = std::move(fn); }
    void OnRelease(std::function<void()> fn) { release_ = std::move(fn); }
    bool IsDown() const { return down_; }
    // What the mouse does (also for tests).
    void Press();
    void Release();

private:
    void OnPaint(wxPaintEvent&);
    std::function<void()> press_, release_;
    bool down_ = false;
};
