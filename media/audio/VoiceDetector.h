#pragma once
// The voice detector of captured sound, with its state shared by the whole process: a running DC
// estimate, a noise threshold that follows the quiet level, and the count of quiet blocks since the last
// loud one. Speech is taken to go on for 70 blocks after the last loud block.
#include <cstdint>

namespace voice {

struct DetectorState {
    int32_t dc = 0;
    uint32_t threshold = 1500;
    int32_t quietCount = 0;
};

// The process's state.
DetectorState& Shared();
// Runs the detector over n samples; whether the user is talking.
bool Detect(DetectorState& state, const int16_t* samples, int n);

}  // namespace voice
