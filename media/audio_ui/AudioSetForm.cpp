/*
 * Connects three sliders and two radio buttons to the sound card's mixer. LoadFromMixer and
 * SourceClicked read volumes from the card into the sliders, while SliderReleased carries a
 * slider's position back to the card. The sliders run from 0 to 65535, so percentages are scaled
 * by 655.35 on the way in and turned back by SliderPercent on the way out. recordSource_ remembers
 * which source the recording slider acts on.
 */
#include "AudioSetForm.h"

#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "base/LangText.h"

namespace {

using plat::ui::ControlKind;

// The three Custom entries only mark where the constructor puts the sliders.
plat::ui::DialogTemplate FormTemplate() {
    return {"Audio",
            186,
            112,
            {
                {ControlKind::GroupBox, 2008, "Play", 6, 4, 174, 50},
                {ControlKind::Label, 2009, "Main volume", 12, 16, 50, 10},
                {ControlKind::Custom, CAudioSetForm::kMaster, "", 64, 14, 110, 14},
                {ControlKind::Label, 2010, "Volume", 12, 34, 50, 10},
                {ControlKind::Custom, CAudioSetForm::kWave, "", 64, 32, 110, 14},
                {ControlKind::GroupBox, 2011, "Record", 6, 58, 174, 50},
                {ControlKind::RadioButton, CAudioSetForm::kMicrophone, "Microphone", 12, 70, 76, 12,
                 plat::ui::kGroup},
                {ControlKind::RadioButton, CAudioSetForm::kLineIn, "Line in", 96, 70, 76, 12},
                {ControlKind::Label, 2012, "Volume", 12, 90, 50, 10},
                {ControlKind::Custom, CAudioSetForm::kRecord, "", 64, 88, 110, 14},
            }};
}

// A language text replaces the first text of a control only where the language has one.
void SetText(wxWindow* w, const std::string& text) {
    if (w && !text.empty()) w->SetLabel(wxString::FromUTF8(text));
}

}  // namespace

CAudioSetForm::CAudioSetForm(wxWindow* parent, mixer::MixerPtr mixer)
    : TemplateDialog(parent, FormTemplate()), mixer_(std::move(mixer)) {
    for (int id : {kMaster, kWave, kRecord}) {
        wxWindow* place = FindWindow(id);
        const wxRect r = place->GetRect();
        // The placeholder gives up its id first, so that Slider finds the new control under it.
        place->SetId(wxID_ANY);
        place->Hide();
        auto* slider = new wxSlider(this, id, 0, 0, 65535, r.GetPosition(), r.GetSize());
        // About ten steps over the whole range.
        slider->SetTickFreq(6554);
        auto released = [this, id](wxScrollEvent& e) { SliderReleased(id, e.GetPosition()); };
        // A drag ends with a thumb release, while keys and clicks on the track can arrive only as
        // a change. Where a platform sends both for one drag, the same volume is simply set twice.
        slider->Bind(wxEVT_SCROLL_THUMBRELEASE, released);
        slider->Bind(wxEVT_SCROLL_CHANGED, released);
    }
    // Matches the initial value of recordSource_.
    if (auto* mic = dynamic_cast<wxRadioButton*>(FindWindow(kMicrophone))) mic->SetValue(true);
    OnCommand(kMicrophone, [this] { SourceClicked(mixer::kMicrophone); });
    OnCommand(kLineIn, [this] { SourceClicked(mixer::kLineIn); });
}

wxSlider* CAudioSetForm::Slider(int id) const {
    return dynamic_cast<wxSlider*>(FindWindow(id));
}

void CAudioSetForm::SetLang() {
    constexpr char kSection[] = "audio_setform";
    if (!GetLangText(kSection, "AudioSet").empty())
        SetTitle(wxString::FromUTF8(GetLangText(kSection, "AudioSet")));
    const std::pair<int, LangKey> texts[] = {
        {2008, LangKey{kSection, "Play"}},        {2009, LangKey{kSection, "MainVol"}},
        {2010, LangKey{kSection, "Volume"}},      {2011, LangKey{kSection, "Record"}},
        {2012, LangKey{kSection, "Volume"}},      {kMicrophone, LangKey{kSection, "Micph"}},
        {kLineIn, LangKey{kSection, "LineInput"}}};
    for (const auto& [id, key] : texts) SetText(FindWindow(id), GetLangText(key));
}

// Meant for start-up, before a source is clicked: it selects the microphone on the card but
// changes neither recordSource_ nor the radio buttons.
void CAudioSetForm::LoadFromMixer() {
    double master = 0, record = 0;
    uint32_t wave = 0;
    mixer::MuteMicrophoneMonitor(mixer_);
    mixer::SelectRecordSource(mixer::kMicrophone, mixer_);
    mixer::GetMasterVolume(&master, mixer_);
    const bool waveRead = mixer::GetWaveOutVolume(&wave, mixer_);
    mixer::GetRecordVolume(&record, mixer::kMicrophone, mixer_);
    // 50 percent becomes position 32767, the fraction being cut off.
    Slider(kMaster)->SetValue(static_cast<int>(master * 655.35));
    // A card without a wave-out volume leaves its slider where it was.
    if (waveRead) Slider(kWave)->SetValue(static_cast<int>(((wave & 0xFFFF) + (wave >> 16)) / 2));
    Slider(kRecord)->SetValue(static_cast<int>(record * 655.35));
}

void CAudioSetForm::SliderReleased(int id, int position) {
    if (id == kMaster) mixer::SetMasterVolume(mixer::SliderPercent(position), mixer_);
    // Both channels get the same value, so position 0x4000 is set as 0x40004000 and a difference
    // between the channels is lost. Positions must stay within 16 bits to fit their half.
    if (id == kWave)
        mixer::SetWaveOutVolume(static_cast<uint32_t>(position) | static_cast<uint32_t>(position) << 16,
                                mixer_);
    if (id == kRecord) mixer::SetRecordVolume(mixer::SliderPercent(position), recordSource_, mixer_);
}

void CAudioSetForm::SourceClicked(int source) {
    // Stored first, so later moves of the recording slider go to this source; the slider then
    // jumps to that source's own volume.
    recordSource_ = source;
    mixer::SelectRecordSource(source, mixer_);
    double percent = 0;
    mixer::GetRecordVolume(&percent, source, mixer_);
    Slider(kRecord)->SetValue(static_cast<int>(percent * 655.35));
}
