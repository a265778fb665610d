// The speech decoder on arbitrary frames: every 38 bytes are decoded as one frame (enhancer on);
// a shorter tail stands for a lost frame. Samples must stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ilbc/SpeechDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ilbc::SpeechDecoder decoder(true);
    float out[ilbc::kFrameSamples];
    size_t pos = 0;
    for (; pos + ilbc::kFrameBytes <= size; pos += ilbc::kFrameBytes) {
        decoder.Decode(out, data + pos, 1);
        for (float v : out)
            if (!std::isfinite(v)) __builtin_trap();
    }
    if (pos < size) {
        decoder.Decode(out, nullptr, 0);
        for (float v : out)
            if (!std::isfinite(v)) __builtin_trap();
    }
    return 0;
}
