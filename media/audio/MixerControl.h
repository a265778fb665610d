#pragma once
// The program's control of the sound card's mixer: the microphone monitor, the recording source and
// volumes in percent, the master and wave-out volumes; and the arithmetic of the volume sliders and the
// level meter. Each operation opens the mixer (or takes the one given), works on it and lets it go; a
// missing element makes it do nothing, and a get then leaves the caller's value as it was.
#include <cstdint>
#include <memory>

#include "audio/Mixer.h"

namespace mixer {

constexpr int kMicrophone = 0;
constexpr int kLineIn = 1;

using MixerPtr = std::shared_ptr<plat::audio::Mixer>;

// The microphone is not played through the speakers.
void MuteMicrophoneMonitor(MixerPtr m = nullptr);
// Turns the items named as the source on; the others off on a single-select control, kept on a
// multiple-select one.
void SelectRecordSource(int source, MixerPtr m = nullptr);
void GetRecordVolume(double* percent, int source, MixerPtr m = nullptr);
void SetRecordVolume(double percent, int source, MixerPtr m = nullptr);
void GetMasterVolume(double* percent, MixerPtr m = nullptr);
void SetMasterVolume(double percent, MixerPtr m = nullptr);
// The wave-out volume as two 16-bit channel values (left low, right high); false (the value untouched)
// without a wave-out volume.
bool GetWaveOutVolume(uint32_t* leftRight, MixerPtr m = nullptr);
void SetWaveOutVolume(uint32_t leftRight, MixerPtr m = nullptr);

// Percent of a control's range: (mean of first and last channel - min) / (max - min) x 100.
double Percent(const plat::audio::MixerVolume& v);
// The control value for a percent: min + (max - min) x percent / 100, truncated.
long ValueOf(const plat::audio::MixerVolume& v, double percent);
// A volume slider's position (0 .. 65,535) as a percent.
double SliderPercent(int position);
// The level meter's reading of one block: sum of squares / 40,000 x 0.0001, truncated.
int LevelOf(const short* samples, int count);

}  // namespace mixer
