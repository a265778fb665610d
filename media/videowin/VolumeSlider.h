#pragma once
// The volume slider of a participant's video window: a self-drawn track whose bar shows the sound level
// (the selection end) behind a thumb that sets the volume, 0 to 150 per cent.
#include <wx/window.h>

#include <functional>

namespace videowin {

class VolumeSlider : public wxWindow {
public:
    VolumeSlider(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    void SetRange(int low, int high);
    void SetValue(int value);
    int GetValue() const { return value_; }
    // The level bar's end, in the slider's range.
    void SetSelEnd(int end);
    int GetSelEnd() const { return selEnd_; }
    // Called with the position when the mouse lets the thumb go.
    void OnReleased(std::function<void(int)> fn) { released_ = std::move(fn); }

private:
    void OnPaint(wxPaintEvent&);
    void MoveTo(int x);
    int XOf(int value) const;
    int low_ = 0, high_ = 150, value_ = 100, selEnd_ = 0;
    std::function<void(int)> released_;
};

}  // namespace videowin
