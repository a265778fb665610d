#pragma once
// Signal-processing steps that the iLBC encoder and decoder share: LPC/LSF conversion and
// interpolation, the filters, gain and codebook-vector reconstruction and the start-state decoder.
#include <array>
#include <span>

#include "Tables.h"

namespace ilbc {

using Lpc = std::array<float, kLpcLen>;
using Lsf = std::array<float, kLpcOrder>;
using SubframeLpc = std::array<Lpc, kSubframes>;

// Second-order pole-zero section with its own state (the input and output high-pass filters).
class Biquad {
public:
    Biquad(const std::array<float, 3>& zeros, const std::array<float, 3>& poles) : b_(zeros), a_(poles) {}
    void Process(const float* in, float* out, int len);
    void Reset() { x1_ = x2_ = y1_ = y2_ = 0.0f; }

private:
    std::array<float, 3> b_;
    std::array<float, 3> a_;
    float x1_ = 0.0f, x2_ = 0.0f, y1_ = 0.0f, y2_ = 0.0f;
};

// In-place all-pole filter 1/A(z); io[-kLpcOrder..-1] hold the past outputs.
void AllPoleFilter(float* io, const float* a, int len);
// Synthesis filter with an explicit state of the last kLpcOrder outputs.
void SynthesisFilter(float* io, const Lpc& a, int len, std::array<float, kLpcOrder>& mem);
// Analysis filter A(z) with an explicit state of the last kLpcOrder inputs.
void AnalysisFilter(const float* in, const Lpc& a, int len, float* out, std::array<float, kLpcOrder>& mem);
// A(z) then 1/A(z) over `len` samples; in[-kLpcOrder..-1] and out[-kLpcOrder..-1] are the states.
void ZeroPoleFilter(const float* in, const float* zeros, const float* poles, int len, float* out);

Lpc BandwidthExpand(const Lpc& in, float chirp);
Lsf LpcToLsf(const Lpc& a);
Lpc LsfToLpc(Lsf lsf);
Lsf InterpolateLsf(const Lsf& a, const Lsf& b, float weightOfA);
// Keeps the quantized LSFs ordered and apart; returns whether anything was moved.
bool StabilizeLsf(Lsf& lsf);
Lsf DequantizeLsf(const std::array<int, kLsfSplits>& index);
// The four sub-frames' LPC filters interpolated between the previous frame's LSFs and this frame's.
SubframeLpc InterpolatedLpc(const Lsf& previous, const Lsf& current, float chirp);

float DequantizeGain(int index, float maxIn, int levels);
// Number of vectors in each of the two sections of an adaptive codebook built on lMem samples.
int CodebookSectionSize(int lMem, int len);
// The memory smoothed with the codebook expansion filter: the source of the second section.
void FilterCodebookMemory(const float* mem, int lMem, float* out);
// Vector `pos` of one section built on `mem`: a plain lag, or for the last 20 entries of a
// 40-sample codebook a lag below 40 whose period is repeated with a 5-sample cross-fade.
void SectionVector(float* out, const float* mem, int pos, int lMem, int len);
// Sum of the three stages' vectors times their decoded gains.
void ConstructCodebookVector(float* out, const std::array<int, kCbStages>& index,
                             const std::array<int, kCbStages>& gain, const float* mem, int lMem, int len);
// Decodes the scalar-quantized start state (kStateShortLen samples).
void ConstructState(int idxForMax, const std::array<int, kStateShortLen>& idxVec, const Lpc& synthesis,
                    float* out);

// Normalised squared correlation of `target` with `regressor` (0 when negative).
float CorrelationMeasure(const float* target, const float* regressor, int len);
// The lag in [minLag, maxLag] at which the `len` samples before `target` best predict it (the
// first of equals); `target` must have maxLag samples before it.
int BestPitchLag(const float* target, int len, int minLag, int maxLag);

}  // namespace ilbc
