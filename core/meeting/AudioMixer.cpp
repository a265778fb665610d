#include "meeting/AudioMixer.h"

void AudioMixer::Add(int16_t* into, const int16_t* from, size_t count) {
    for (size_t i = 0; i < count; ++i) into[i] = Clamp(int32_t{into[i]} + int32_t{from[i]});
}
