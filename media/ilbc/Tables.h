#pragma once
// The constant tables of the iLBC speech codec (RFC 3951): quantizer codebooks, windows, filter
// coefficients and the bit allocation of the 20 ms frame. Shared read-only by encoder and decoder.
#include <array>

namespace ilbc {

constexpr int kFrameSamples = 160;  // 20 ms at 8 kHz
constexpr int kFrameBytes = 38;
constexpr int kSubframes = 4;
constexpr int kSubframeLen = 40;
constexpr int kCodedSubframes = 2;  // sub-frames outside the start state
constexpr int kStateLen = 80;       // two sub-frames hold the start state
constexpr int kStateShortLen = 57;  // scalar-quantized part of the start state
constexpr int kLpcOrder = 10;
constexpr int kLpcLen = kLpcOrder + 1;
constexpr int kLpcLookback = 60;
constexpr int kLpcWindowLen = 240;
constexpr int kLsfSplits = 3;
constexpr int kCbStages = 3;
constexpr int kCbMemLen = 147;
constexpr int kCbStateMemLen = 85;
constexpr int kCbFilterLen = 8;
constexpr float kCbMaxGain = 1.3f;
constexpr float kChirpSynthesis = 0.9025f;
constexpr float kChirpWeighting = 0.4222f;

constexpr int kEnhBlockLen = 80;
constexpr int kEnhHalfBlocks = 3;  // 2*3+1 pitch cycles are smoothed together
constexpr int kEnhSlop = 2;
constexpr int kEnhOverhang = 2;
constexpr int kEnhUpsampling = 4;
constexpr int kEnhFilterHalf = 3;
constexpr int kEnhBlocksTotal = 8;
constexpr int kEnhBufLen = kEnhBlocksTotal * kEnhBlockLen;
constexpr float kEnhAlpha = 0.05f;

// Bits of every parameter of the frame in each of the three protection classes.
struct BitAllocation {
    using Classes = std::array<int, 3>;
    std::array<Classes, kLsfSplits> lsf;
    Classes start;
    Classes stateFirst;
    Classes scale;
    Classes state;
    std::array<Classes, kCbStages> extraCbIndex;
    std::array<Classes, kCbStages> extraCbGain;
    std::array<std::array<Classes, kCbStages>, kCodedSubframes> cbIndex;
    std::array<std::array<Classes, kCbStages>, kCodedSubframes> cbGain;
};
extern const BitAllocation kBits20ms;

extern const std::array<float, 3> kHpInZeros;
extern const std::array<float, 3> kHpInPoles;
extern const std::array<float, 3> kHpOutZeros;
extern const std::array<float, 3> kHpOutPoles;
extern const std::array<float, 7> kDownsampleFilter;

extern const std::array<float, 8> kStateSq3;
extern const std::array<float, 64> kStateMaxAmp;  // log10 of the start state's peak

extern const std::array<float, kCbFilterLen> kCbFilter;
extern const std::array<float, 8> kGainSq3;
extern const std::array<float, 16> kGainSq4;
extern const std::array<float, 32> kGainSq5;

extern const std::array<float, kEnhUpsampling*(2 * kEnhFilterHalf + 1)> kEnhPolyphase;
extern const std::array<float, kEnhBlocksTotal> kEnhPitchLocations;

extern const std::array<int, kLsfSplits> kLsfSplitDim;
extern const std::array<int, kLsfSplits> kLsfSplitSize;
extern const std::array<float, kLpcOrder> kLsfMean;
extern const std::array<float, kSubframes> kLsfWeights20ms;
extern const std::array<float, 64 * 3 + 128 * 3 + 128 * 4> kLsfCodebook;

extern const std::array<float, kLpcWindowLen> kLpcWindow;      // symmetric Hann window
extern const std::array<float, kLpcWindowLen> kLpcAsymWindow;  // no look-ahead window
extern const std::array<float, kLpcLen> kLpcLagWindow;

}  // namespace ilbc
