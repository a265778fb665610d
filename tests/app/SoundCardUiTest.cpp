// The start's set-up of the sound card through the program's volume dialog, on the virtual card
// (PARLEVO_AUDIO=virtual): the microphone is not heard on the speakers, it becomes the recording source,
// and the three sliders show the card's volumes; a card without a wave-out volume leaves that slider.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/slider.h>

#include <cstdlib>
#include <optional>

#include "AudioFormPlugin.h"
#include "AudioSetForm.h"
#include "audio/Mixer.h"

namespace {

using plat::audio::MixerVolume;
using plat::audio::RecordSelection;
using plat::audio::VirtualMixer;

TEST(SoundCardSetUp, TheVolumeDialogsSlidersShowTheCardsVolumes) {
    ::setenv("PARLEVO_AUDIO", "virtual", 1);
    const auto card = VirtualMixer::Shared();
    struct Case {
        const char* name;
        std::optional<MixerVolume> waveOut;
        int wave;  // the wave-out slider afterwards; it starts at 1234
    };
    const Case cases[] = {
        {"left full, right a fifth: the mean", MixerVolume{0, 255, 255, 51}, (65535 + 13107) / 2},
        {"no wave-out volume: left alone", std::nullopt, 1234},
    };
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        card->Put("Master", {MixerVolume{0, 100, 30, 30}, std::nullopt, std::nullopt});
        card->Put("PCM", {c.waveOut, std::nullopt, std::nullopt});
        card->Put("Mic", {std::nullopt, MixerVolume{0, 64, 16, 16}, true});
        card->PutSelection(RecordSelection{{"Line In", "Mic"}, {1, 0}, true});
        AppPlugins plugins;
        RegisterAudioFormPlugin(plugins);
        ASSERT_TRUE(plugins.audioForm);
        const auto dialog = plugins.audioForm();
        EXPECT_EQ(AudioFormOf(dialog.get()), nullptr) << "no window before the main window makes it";
        dialog->CreateWindow(frame);
        CAudioSetForm* form = AudioFormOf(dialog.get());
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->IsShown());
        form->Slider(CAudioSetForm::kWave)->SetValue(1234);

        SetUpSoundCard(dialog.get());
        EXPECT_EQ(form->Slider(CAudioSetForm::kMaster)->GetValue(), 19660);  // 30 % x 655.35
        EXPECT_EQ(form->Slider(CAudioSetForm::kWave)->GetValue(), c.wave);
        EXPECT_EQ(form->Slider(CAudioSetForm::kRecord)->GetValue(), 16383);  // 25 % x 655.35
        EXPECT_EQ(card->Get("Mic")->playbackSwitch, false);
        EXPECT_EQ(card->Selection()->values, (std::vector<int>{0, 1}));

        EXPECT_TRUE(ShowAudioForm(dialog.get()));
        EXPECT_TRUE(form->IsShown());
        form->Destroy();
    }

    // Without the volume dialog the card is still set up.
    card->Put("Mic", {std::nullopt, MixerVolume{0, 64, 16, 16}, true});
    card->PutSelection(RecordSelection{{"Line In", "Mic"}, {1, 0}, true});
    SetUpSoundCard(nullptr);
    EXPECT_EQ(card->Get("Mic")->playbackSwitch, false);
    EXPECT_EQ(card->Selection()->values, (std::vector<int>{0, 1}));
    EXPECT_FALSE(ShowAudioForm(nullptr));
    frame->Destroy();
}

}  // namespace
