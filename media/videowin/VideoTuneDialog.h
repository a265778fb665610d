#pragma once
// The quality and frame-rate sliders with their number fields that the remote tune dialog and the
// media-file quality dialog share; a released slider stores its value and shows it.
#include <string>

#include "ui/DialogTemplate.h"

class wxSlider;
struct LangKey;

class CVideoTuneDialog : public plat::ui::TemplateDialog {
public:
    enum : int { IDC_QUALITY_FIELD = 1013, IDC_RATE_FIELD = 1014, IDC_QUALITY = 2113, IDC_RATE = 2114 };
    static constexpr int kMinQuality = 3, kMaxQuality = 20, kMinRate = 1, kMaxRate = 30;

    int Quality() const { return quality_; }
    int FrameRate() const { return frameRate_; }
    wxSlider* Slider(int id) const;
    // What releasing a slider at a position does (also for tests).
    void SliderReleased(int id, int position);
    // Both sliders placed, their values stored and shown.
    void SetValues(int quality, int frameRate);

protected:
    CVideoTuneDialog(wxWindow* parent, const plat::ui::DialogTemplate& tmpl);
    // A language text for a control (id 0: the title), only where the language has one.
    void SetText(int id, const LangKey& key);

    int quality_ = 10;
    int frameRate_ = 6;
};
