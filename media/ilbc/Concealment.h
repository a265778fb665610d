#pragma once
// Packet-loss concealment of the iLBC decoder: a lost frame's excitation is made from the last good
// one, mixing pitch repetition with noise by how periodic it was, and fading out over a long loss.
#include <array>
#include <cstdint>

#include "Dsp.h"

namespace ilbc {

class Concealment {
public:
    Concealment() { Reset(); }
    void Reset();
    // A frame was decoded: remember its excitation and last sub-frame's filter.
    void Received(const float* residual, const Lpc& lpc);
    // A frame is lost: writes its concealed excitation and the filter to use. `pitchLag` is the
    // decoder's last pitch estimate.
    void Conceal(float* residual, Lpc& lpc, int pitchLag);

private:
    Lpc prevLpc_{};
    std::array<float, kFrameSamples> prevResidual_{};
    int prevLag_ = 120;
    float periodicity_ = 0.0f;
    int lostInRow_ = 0;
    bool prevLost_ = false;
    uint32_t seed_ = 777;
};

}  // namespace ilbc
