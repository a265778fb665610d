#pragma once
// The iLBC speech decoder (RFC 3951), 20 ms mode: one 38-byte frame into 160 samples at 8 kHz, with
// the enhancer and concealment of lost, empty or malformed frames.
#include <array>
#include <cstdint>

#include "Concealment.h"
#include "Dsp.h"
#include "Enhancer.h"

namespace ilbc {

class SpeechDecoder {
public:
    explicit SpeechDecoder(bool enhancer = true) { Init(enhancer); }
    // Back to the state of a fresh decoder; returns the block size in samples.
    int Init(bool enhancer);
    // mode 1: decodes the kFrameBytes bytes of `frame`; a frame flagged empty or holding an index
    // outside the tables is concealed instead. mode 0: conceals a lost frame (`frame` unused).
    // Writes kFrameSamples samples (16-bit range, not clamped).
    void Decode(float* out, const uint8_t* frame, int mode);

private:
    bool DecodeFrame(const uint8_t* frame, float* residual, SubframeLpc& synthesis);
    int LastPitchLag(const float* residual) const;

    bool useEnhancer_ = true;
    std::array<float, kLpcOrder> synthesisMem_{};
    Lsf lsfDeqOld_{};
    SubframeLpc oldSynthesis_{};
    int lastLag_ = 20;
    bool prevConcealed_ = false;
    Biquad highPass_{kHpOutZeros, kHpOutPoles};
    Concealment concealment_;
    Enhancer enhancer_;
};

}  // namespace ilbc
