/*
 * Reads and changes mixer elements by name, converting between each control's own range and
 * percent. The public operations resolve their mixer through Use, then ask for the element's
 * current volume or selection, since its range or item list is needed to work out the new value.
 * The slider and meter arithmetic needs no mixer.
 */
#include "MixerControl.h"

#include <string>
#include <vector>

namespace mixer {

namespace {

const char* const kMicNames[] = {"Microphone", "麦克风", "话筒", "录音", "Mic"};
const char* const kLineNames[] = {"Line In", "Line-In", "线性输入", "LineIn"};

MixerPtr Use(MixerPtr m) {
    return m ? m : plat::audio::OpenMixer();
}
const char* SourceElement(int source) {
    return source == kLineIn ? "Line" : "Mic";
}

// The match is exact and case-sensitive, so an item with extra words around a listed name does not
// count.
bool Named(const std::string& item, int source) {
    if (source == kLineIn) {
        for (const char* n : kLineNames)
            if (item == n) return true;
        return false;
    }
    for (const char* n : kMicNames)
        if (item == n) return true;
    return false;
}

void Get(MixerPtr m, const char* element, bool capture, double* percent) {
    if (!m || !percent) return;
    if (auto v = m->Volume(element, capture)) *percent = Percent(*v);
}

void Set(MixerPtr m, const char* element, bool capture, double percent) {
    if (!m) return;
    // The volume is read first because its min and max turn the percent into a control value.
    if (auto v = m->Volume(element, capture)) m->SetVolume(element, capture, ValueOf(*v, percent));
}

}  // namespace

double Percent(const plat::audio::MixerVolume& v) {
    // An empty range would divide by zero below.
    if (v.max <= v.min) return 0.0;
    // On a range of 0 to 64, channels at 30 and 34 have the mean 32, giving 50 percent.
    const double mean = (static_cast<double>(v.first) + static_cast<double>(v.last)) / 2.0;
    return (mean - v.min) / static_cast<double>(v.max - v.min) * 100.0;
}

long ValueOf(const plat::audio::MixerVolume& v, double percent) {
    // The cast truncates the offset before min is added: from -10 to 21, 50 percent is -10 + 15 =
    // 5.
    return v.min + static_cast<long>(static_cast<double>(v.max - v.min) * percent / 100.0);
}

double SliderPercent(int position) {
    return position * 100.0 / 65535.0;
}

int LevelOf(const short* samples, int count) {
    int64_t sum = 0;
    // Squares are summed in 64 bits, as 160 full-scale samples pass the 32-bit range. A block of
    // 160 samples at 8,000 sums to 10,240,000,000, which gives 25.6 and reads as 25.
    for (int i = 0; i < count; ++i) sum += static_cast<int64_t>(samples[i]) * samples[i];
    return static_cast<int>(static_cast<double>(sum) / 40000.0 * 0.0001);
}

void MuteMicrophoneMonitor(MixerPtr m) {
    if ((m = Use(m))) m->SetPlaybackSwitch("Mic", false);
}

void SelectRecordSource(int source, MixerPtr m) {
    if (!(m = Use(m))) return;
    auto selection = m->Selection();
    if (!selection) return;
    // Starts from the current values, so on a multiple-select control the items not named keep
    // their state.
    std::vector<int> values = selection->values;
    for (size_t i = 0; i < selection->items.size() && i < values.size(); ++i) {
        if (Named(selection->items[i], source))
            values[i] = 1;
        else if (selection->singleSelect)
            values[i] = 0;
    }
    m->SetSelection(values);
}

void GetRecordVolume(double* percent, int source, MixerPtr m) {
    Get(Use(m), SourceElement(source), true, percent);
}
void SetRecordVolume(double percent, int source, MixerPtr m) {
    Set(Use(m), SourceElement(source), true, percent);
}
void GetMasterVolume(double* percent, MixerPtr m) {
    Get(Use(m), "Master", false, percent);
}
void SetMasterVolume(double percent, MixerPtr m) {
    Set(Use(m), "Master", false, percent);
}

bool GetWaveOutVolume(uint32_t* leftRight, MixerPtr m) {
    if (!(m = Use(m)) || !leftRight) return false;
    auto v = m->Volume("PCM", false);
    // An empty range is refused here, before to16 divides by it.
    if (!v || v->max <= v->min) return false;
    auto to16 = [&](long value) {
        // Integer division truncates: 50 on a range of 0 to 100 becomes 32,767.
        return static_cast<uint32_t>((value - v->min) * 65535 / (v->max - v->min));
    };
    *leftRight = to16(v->first) | to16(v->last) << 16;
    return true;
}

void SetWaveOutVolume(uint32_t leftRight, MixerPtr m) {
    if (!(m = Use(m))) return;
    auto v = m->Volume("PCM", false);
    if (!v) return;
    // One value for both channels: the mean of the two.
    const double mean = ((leftRight & 0xFFFF) + (leftRight >> 16)) / 2.0;
    // Left at 65,535 and right at 0 average to 32,767.5, so both channels are set to 50 percent.
    m->SetVolume("PCM", false, ValueOf(*v, mean * 100.0 / 65535.0));
}

}  // namespace mixer
