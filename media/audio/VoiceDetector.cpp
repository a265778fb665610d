/*
 * Compares a block's mean absolute deviation from a slowly moving DC level with an adaptive
 * threshold. Its caller keeps the state between blocks.
 */
#include "VoiceDetector.h"

#include <cstdlib>

namespace voice {

DetectorState& Shared() {
    static DetectorState state;
    return state;
}

bool Detect(DetectorState& s, const int16_t* samples, int n) {
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) sum += samples[i];
    // n must be above 0.
    const int32_t mean = static_cast<int32_t>(sum / n);
    s.dc = (s.dc * 98 + mean * 2) / 100;
    uint64_t deviation = 0;
    for (int i = 0; i < n; ++i)
        deviation += static_cast<uint64_t>(std::abs(static_cast<int32_t>(samples[i]) - s.dc));
    const uint32_t energy = static_cast<uint32_t>(deviation / static_cast<uint64_t>(n));
    // From 1500, an energy of 500 gives (900 * 98 + 1000) / 100 + 600 = 1492.
    if (energy < 2000) s.threshold = ((s.threshold - 600) * 98 + energy * 2) / 100 + 600;
    if (energy < s.threshold)
        ++s.quietCount;
    else
        s.quietCount = 0;
    return s.quietCount < 70;
}

}  // namespace voice
