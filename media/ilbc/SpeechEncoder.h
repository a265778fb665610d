#pragma once
// The iLBC speech encoder (RFC 3951), 20 ms mode: 160 samples at 8 kHz into one 38-byte frame.
#include <array>
#include <cstdint>

#include "Dsp.h"
#include "Frame.h"

namespace ilbc {

class SpeechEncoder {
public:
    SpeechEncoder() { Init(); }
    // Back to the state of a fresh encoder; returns the frame size in bytes.
    int Init();
    // Codes kFrameSamples samples (16-bit range, unscaled) into kFrameBytes bytes.
    void Encode(const float* samples, uint8_t* frame);

private:
    void AnalyzeLpc(const float* speech, SubframeLpc& synthesis, SubframeLpc& weighting, FrameParams& params);
    void SearchState(const float* residual, const Lpc& synthesis, const Lpc& weighting, FrameParams& params);

    Biquad highPass_{kHpInZeros, kHpInPoles};
    std::array<float, kLpcOrder> analysisMem_{};
    Lsf lsfOld_{};
    Lsf lsfDeqOld_{};
    std::array<float, kLpcLookback + kLpcWindowLen> lpcBuffer_{};
};

}  // namespace ilbc
