#pragma once
// AudioMixer: adds blocks of signed 16-bit samples with every sum held to -32,768 .. 32,767, the way the
// meeting core mixes the participants' sound for the loudspeaker and the recording.
#include <cstddef>
#include <cstdint>

class AudioMixer {
public:
    static constexpr size_t kBlockSamples = 160;
    static constexpr size_t kBlockBytes = kBlockSamples * 2;

    static int16_t Clamp(int32_t sum) {
        return static_cast<int16_t>(sum > 32767 ? 32767 : (sum < -32768 ? -32768 : sum));
    }
    // into[i] = Clamp(into[i] + from[i]) for count samples.
    static void Add(int16_t* into, const int16_t* from, size_t count);
};
