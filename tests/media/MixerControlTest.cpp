// The mixer operations on the virtual mixer: percent over the control's range, the recording selection
// on single- and multiple-select controls, the microphone monitor, missing elements; the slider and
// level-meter arithmetic.
#include <gtest/gtest.h>

#include <vector>

#include "MixerControl.h"

namespace {

using plat::audio::MixerVolume;
using plat::audio::RecordSelection;
using plat::audio::VirtualMixer;

TEST(MixerControl, VolumesArePercentOfTheControlsRange) {
    auto m = std::make_shared<VirtualMixer>();
    m->Put("Master", {MixerVolume{-10, 90, 40, 40}, std::nullopt, std::nullopt});
    m->Put("Mic", {std::nullopt, MixerVolume{0, 31, 0, 31}, true});
    double percent = -1;
    mixer::GetMasterVolume(&percent, m);
    EXPECT_DOUBLE_EQ(percent, 50.0);  // (40 - -10) / 100, not 40 / 80
    mixer::SetMasterVolume(25.0, m);
    EXPECT_EQ(m->Get("Master")->playback->first, 15);
    mixer::GetRecordVolume(&percent, mixer::kMicrophone, m);
    EXPECT_DOUBLE_EQ(percent, 50.0);  // the mean of the first and last channel
    mixer::SetRecordVolume(100.0, mixer::kMicrophone, m);
    EXPECT_EQ(m->Get("Mic")->capture->last, 31);
    // No line-in element: the caller's value is left as it was.
    percent = 12.5;
    mixer::GetRecordVolume(&percent, mixer::kLineIn, m);
    EXPECT_EQ(percent, 12.5);
    mixer::SetRecordVolume(50.0, mixer::kLineIn, m);

    mixer::MuteMicrophoneMonitor(m);
    EXPECT_EQ(m->Get("Mic")->playbackSwitch, false);

    EXPECT_DOUBLE_EQ(mixer::SliderPercent(65535), 100.0);
    EXPECT_NEAR(mixer::SliderPercent(32768), 50.0008, 0.0001);
}

TEST(MixerControl, TheRecordSourceIsSelectedByItsNames) {
    struct Case {
        bool single;
        std::vector<std::string> items;
        std::vector<int> before;
        int source;
        std::vector<int> after;
    } cases[] = {
        {true, {"Mic", "Line In"}, {0, 1}, mixer::kMicrophone, {1, 0}},
        {true, {"Mic", "Line In"}, {1, 0}, mixer::kLineIn, {0, 1}},
        {false, {"Mic", "Line In", "CD"}, {0, 1, 1}, mixer::kMicrophone, {1, 1, 1}},
        {true, {"麦克风", "线性输入"}, {0, 1}, mixer::kMicrophone, {1, 0}},
        {true, {"Front Mic", "Rear Mic"}, {0, 1}, mixer::kMicrophone, {0, 0}},  // names compared exactly
    };
    for (const Case& c : cases) {
        auto m = std::make_shared<VirtualMixer>();
        m->PutSelection(RecordSelection{c.items, c.before, c.single});
        mixer::SelectRecordSource(c.source, m);
        EXPECT_EQ(m->Selection()->values, c.after) << c.items[0] << " " << c.source;
    }
    auto none = std::make_shared<VirtualMixer>();
    mixer::SelectRecordSource(mixer::kMicrophone, none);  // no selection control: nothing happens
    EXPECT_FALSE(none->Selection());
}

TEST(MixerControl, TheLevelMeterReadsTheBlocksEnergyWithoutOverflow) {
    struct Case {
        short sample;
        int level;
    } cases[] = {{10000, 40}, {2000, 1}, {-10000, 40}, {32767, 429}, {0, 0}};
    for (const Case& c : cases) {
        const std::vector<short> block(160, c.sample);
        EXPECT_EQ(mixer::LevelOf(block.data(), 160), c.level) << c.sample;
    }
}

}  // namespace
