#include "SpeechDecoder.h"

#include <algorithm>

#include "Frame.h"
#include "Residual.h"

namespace ilbc {

int SpeechDecoder::Init(bool enhancer) {
    useEnhancer_ = enhancer;
    synthesisMem_.fill(0.0f);
    lsfDeqOld_ = kLsfMean;
    for (auto& a : oldSynthesis_) {
        a.fill(0.0f);
        a[0] = 1.0f;
    }
    lastLag_ = 20;
    prevConcealed_ = false;
    highPass_.Reset();
    concealment_.Reset();
    enhancer_.Reset();
    return kFrameSamples;
}

bool SpeechDecoder::DecodeFrame(const uint8_t* frame, float* residual, SubframeLpc& synthesis) {
    FrameParams p;
    if (UnpackFrame(frame, p) != FrameStatus::Ok) return false;
    Lsf lsf = DequantizeLsf(p.lsf);
    StabilizeLsf(lsf);
    synthesis = InterpolatedLpc(lsfDeqOld_, lsf, 1.0f);
    lsfDeqOld_ = lsf;
    BuildResidual(p, synthesis, residual, nullptr);
    return true;
}

// Lag at which the frame's last 80 samples best match an earlier stretch of the same frame: 20 up to the
// 80 samples that lie before them (a longer lag would read before the frame).
int SpeechDecoder::LastPitchLag(const float* residual) const {
    return BestPitchLag(residual + kFrameSamples - kEnhBlockLen, kEnhBlockLen, 20,
                        kFrameSamples - kEnhBlockLen);
}

void SpeechDecoder::Decode(float* out, const uint8_t* frame, int mode) {
    std::array<float, kFrameSamples> residual{}, data{};
    SubframeLpc synthesis{};
    const bool good = mode > 0 && frame != nullptr && DecodeFrame(frame, residual.data(), synthesis);
    if (good) {
        concealment_.Received(residual.data(), synthesis[kSubframes - 1]);
    } else {
        Lpc lpc{};
        concealment_.Conceal(residual.data(), lpc, lastLag_);
        synthesis.fill(lpc);
    }

    if (useEnhancer_) {
        lastLag_ = enhancer_.Process(residual.data(), data.data(), prevConcealed_);
        // The enhanced excitation is 40 samples late, so the filters are one sub-frame late too.
        SynthesisFilter(data.data(), oldSynthesis_[kSubframes - 1], kSubframeLen, synthesisMem_);
        for (int i = 1; i < kSubframes; ++i)
            SynthesisFilter(data.data() + i * kSubframeLen, synthesis[i - 1], kSubframeLen, synthesisMem_);
    } else {
        lastLag_ = LastPitchLag(residual.data());
        data = residual;
        for (int i = 0; i < kSubframes; ++i)
            SynthesisFilter(data.data() + i * kSubframeLen, synthesis[i], kSubframeLen, synthesisMem_);
    }
    highPass_.Process(data.data(), out, kFrameSamples);
    oldSynthesis_ = synthesis;
    prevConcealed_ = !good;
}

}  // namespace ilbc
