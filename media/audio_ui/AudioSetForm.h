#pragma once
// CAudioSetForm: the modeless volume dialog: master, wave-out and recording volume sliders and the choice
// of microphone or line in as the recording source; every change acts on the sound card at once.
#include <memory>

#include "MixerControl.h"
#include "ui/DialogTemplate.h"

class wxSlider;

class CAudioSetForm : public plat::ui::TemplateDialog {
public:
    enum { kMaster = 1059, kWave = 1060, kRecord = 1062, kMicrophone = 1067, kLineIn = 1068 };

    // The mixer to act on (null: opened for each operation).
    explicit CAudioSetForm(wxWindow* parent, mixer::MixerPtr mixer = nullptr);
    // Texts of the language section "audio_setform".
    void SetLang();
    // At start-up: the microphone monitor off, the microphone as the recording source, and the sliders
    // from the card's current settings (the wave-out slider only when the card has that volume).
    void LoadFromMixer();
    int RecordSource() const { return recordSource_; }
    // What releasing a slider at a position does (also for tests).
    void SliderReleased(int id, int position);
    void SourceClicked(int source);
    wxSlider* Slider(int id) const;

private:
    mixer::MixerPtr mixer_;
    int recordSource_ = mixer::kMicrophone;
};
