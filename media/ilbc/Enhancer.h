#pragma once
// The decoder's pitch-synchronous enhancer: every 80-sample block of the excitation is smoothed
// with the waveforms one, two and three pitch periods before and after it (so it delays the
// excitation by 40 samples), with the change bounded to a fraction of the block's energy.
#include <array>

#include "Tables.h"

namespace ilbc {

class Enhancer {
public:
    Enhancer() { Reset(); }
    void Reset();
    // Takes the next frame's excitation `in` and writes the enhanced excitation, delayed by 40
    // samples, to `out`. `afterConcealment` says the previous frame was concealed. Returns the pitch
    // lag estimated for the newest block.
    int Process(const float* in, float* out, bool afterConcealment);

private:
    void EstimatePitch();
    void BlendConcealedTail(const float* in);
    void EnhanceBlock(float* out, int centerStart) const;
    void CollectCycles(float* cycles, int centerStart) const;
    void RefineCycle(float* seg, float& startPos, int centerStart, float estimate) const;

    std::array<float, kEnhBufLen> buf_{};
    std::array<float, kEnhBlocksTotal> period_{};
    int lastLag_ = 0;
};

}  // namespace ilbc
