/*
 * Turns one block of 160 samples into a packed frame. Encode high-passes the input, AnalyzeLpc
 * derives the filters, and the residual left by the quantized filters is coded in two parts:
 * SearchState quantizes the strongest stretch sample by sample, then BuildResidual calls back for
 * the codebook indices of the remaining segments. Filter memories, the LPC window buffer and the
 * previous frame's LSFs carry over between calls, so the frames of a stream go through the same
 * encoder in order.
 */
#include "SpeechEncoder.h"

#include <algorithm>
#include <cmath>

#include "CodebookSearch.h"
#include "Residual.h"

namespace ilbc {
namespace {

// Scalar quantizer over an ascending table: nearest entry, ties to the lower one.
int QuantizeScalar(float x, const float* cb, int size) {
    // This early return leaves i at 1 or more after the loop, so cb[i - 1] exists. With entries 1,
    // 2, 4 and x = 3 the loop stops at i = 2; 3 is not above the midpoint 3, so index 1 is
    // returned.
    if (x <= cb[0]) return 0;
    int i = 0;
    while (x > cb[i] && i < size - 1) ++i;
    return x > (cb[i] + cb[i - 1]) / 2 ? i : i - 1;
}

// Levinson-Durbin recursion: predictor coefficients from the autocorrelation.
Lpc LevinsonDurbin(const std::array<float, kLpcLen>& r) {
    Lpc a{};
    a[0] = 1.0f;
    // Without signal energy the division by r[0] would fail; the result is then the filter 1, 0, 0
    // and so on, which passes samples unchanged.
    if (r[0] < 2.220446049250313e-016f) return a;
    std::array<float, kLpcOrder> k{};
    a[1] = k[0] = -r[1] / r[0];
    float alpha = r[0] + r[1] * k[0];
    for (int m = 1; m < kLpcOrder; ++m) {
        float sum = r[m + 1];
        for (int i = 0; i < m; ++i) sum += a[i + 1] * r[m - i];
        k[m] = -sum / alpha;
        alpha += k[m] * sum;
        // The coefficients are updated in place in pairs from both ends, so t keeps the new a[i +
        // 1] until a[m - i] has used the old one. For m = 3 the pairs are (1, 3) and (2, 2).
        for (int i = 0; i < (m + 1) / 2; ++i) {
            const float t = a[i + 1] + k[m] * a[m - i];
            a[m - i] += k[m] * a[i + 1];
            a[i + 1] = t;
        }
        a[m + 1] = k[m];
    }
    return a;
}

// Memoryless split vector quantization of the LSFs.
Lsf QuantizeLsf(const Lsf& lsf, std::array<int, kLsfSplits>& index) {
    // The codebooks of the splits lie back to back: cbPos is the start of the current one, and a
    // split of 64 entries of 3 values moves it on by 192.
    int pos = 0, cbPos = 0;
    for (int s = 0; s < kLsfSplits; ++s) {
        const int dim = kLsfSplitDim[s];
        float best = 1.0e37f;
        index[s] = 0;
        for (int j = 0; j < kLsfSplitSize[s]; ++j) {
            float d = 0.0f;
            for (int i = 0; i < dim; ++i) {
                const float t = lsf[pos + i] - kLsfCodebook[cbPos + j * dim + i];
                d += t * t;
            }
            if (d < best) {
                best = d;
                index[s] = j;
            }
        }
        pos += dim;
        cbPos += dim * kLsfSplitSize[s];
    }
    // The decoder calls the same function on the received indices, so both ends continue from
    // equal values.
    return DequantizeLsf(index);
}

// Picks the pair of sub-frames with the most (edge-tapered) residual energy for the start state.
int ClassifyFrame(const float* residual) {
    static constexpr std::array<float, 3> kPairWeight = {0.9f, 1.0f, 0.9f};
    static constexpr std::array<float, 5> kTaper = {1.0f / 6, 2.0f / 6, 3.0f / 6, 4.0f / 6, 5.0f / 6};
    std::array<float, kSubframes> front{}, back{};
    for (int n = 0; n < kSubframes; ++n) {
        const float* x = residual + n * kSubframeLen;
        for (int l = 0; l < kSubframeLen; ++l) {
            const float e = x[l] * x[l];
            if (n < kSubframes - 1) front[n] += (l < 5 ? kTaper[l] : 1.0f) * e;
            if (n > 0) back[n] += (l >= kSubframeLen - 5 ? kTaper[kSubframeLen - l - 1] : 1.0f) * e;
        }
    }
    // The result counts from 1: n stands for sub-frames n - 1 and n. Outer pairs are scaled by
    // 0.9, so energies 100, 95, 100 become 90, 95, 90 and give 2; a tie keeps the earlier pair.
    int best = 1;
    float bestEnergy = (front[0] + back[1]) * kPairWeight[0];
    for (int n = 2; n < kSubframes; ++n) {
        const float e = (front[n - 1] + back[n]) * kPairWeight[n - 1];
        if (e > bestEnergy) {
            bestEnergy = e;
            best = n;
        }
    }
    return best;
}

}  // namespace

int SpeechEncoder::Init() {
    highPass_.Reset();
    analysisMem_.fill(0.0f);
    // The decoder starts from the same mean, which the first frame's interpolation needs to match.
    lsfOld_ = kLsfMean;
    lsfDeqOld_ = kLsfMean;
    lpcBuffer_.fill(0.0f);
    return kFrameBytes;
}

void SpeechEncoder::AnalyzeLpc(const float* speech, SubframeLpc& synthesis, SubframeLpc& weighting,
                               FrameParams& params) {
    // 60 + 240 - 160 = 140 older samples stay in front of the new frame. The window starts at 60
    // and so covers 80 old samples and the 160 new ones.
    constexpr int kKeep = kLpcLookback + kLpcWindowLen - kFrameSamples;
    std::copy(speech, speech + kFrameSamples, lpcBuffer_.begin() + kKeep);
    std::array<float, kLpcWindowLen> windowed{};
    for (int i = 0; i < kLpcWindowLen; ++i) windowed[i] = lpcBuffer_[kLpcLookback + i] * kLpcAsymWindow[i];
    std::array<float, kLpcLen> r{};
    for (int lag = 0; lag <= kLpcOrder; ++lag) {
        float sum = 0.0f;
        for (int n = 0; n < kLpcWindowLen - lag; ++n) sum += windowed[n] * windowed[n + lag];
        r[lag] = sum * kLpcLagWindow[lag];
    }
    const Lsf lsf = LpcToLsf(BandwidthExpand(LevinsonDurbin(r), kChirpSynthesis));
    std::copy(lpcBuffer_.begin() + kFrameSamples, lpcBuffer_.end(), lpcBuffer_.begin());

    Lsf lsfDeq = QuantizeLsf(lsf, params.lsf);
    // The decoder stabilizes the dequantized LSFs in the same way before interpolating; a step
    // changed here alone would make the two filters differ.
    StabilizeLsf(lsfDeq);
    synthesis = InterpolatedLpc(lsfDeqOld_, lsfDeq, 1.0f);
    // Weighting serves the encoder's searches and is not transmitted, so it can come from the
    // unquantized LSFs.
    weighting = InterpolatedLpc(lsfOld_, lsf, kChirpWeighting);
    lsfOld_ = lsf;
    lsfDeqOld_ = lsfDeq;
}

// Scalar coding of the start state: the segment is taken through the all-pass filter
// A(z)/A~(z) (circularly), scaled by its quantized peak, and quantized with noise shaping.
void SpeechEncoder::SearchState(const float* residual, const Lpc& synthesis, const Lpc& weighting,
                                FrameParams& p) {
    constexpr int len = kStateShortLen;
    Lpc numerator;
    for (int k = 0; k < kLpcOrder; ++k) numerator[k] = synthesis[kLpcOrder - k];
    numerator[kLpcOrder] = synthesis[0];
    std::array<float, kLpcOrder + 2 * len> tmp{}, fbuf{};
    std::copy(residual, residual + len, tmp.begin() + kLpcOrder);
    float* f = fbuf.data() + kLpcOrder;
    ZeroPoleFilter(tmp.data() + kLpcOrder, numerator.data(), synthesis.data(), 2 * len, f);
    // The input was followed by 57 zeros, so the filter's ringing lies in the second half; adding
    // it to the first makes the filtering circular.
    for (int k = 0; k < len; ++k) f[k] += f[k + len];

    float maxVal = f[0];
    for (int k = 1; k < len; ++k)
        if (f[k] * f[k] > maxVal * maxVal) maxVal = f[k];
    // The floor of 10 keeps the logarithm defined for a silent segment.
    maxVal = std::max(std::fabs(maxVal), 10.0f);
    p.idxForMax = QuantizeScalar(std::log10(maxVal), kStateMaxAmp.data(), int(kStateMaxAmp.size()));
    const float scale = 4.5f / std::pow(10.0f, kStateMaxAmp[p.idxForMax]);
    for (int k = 0; k < len; ++k) f[k] *= scale;

    // Noise-shaped quantization; the weighting filter changes at the sub-frame border.
    const Lpc* weight = &weighting;
    // The argument must be an array element with a successor. Encode passes index start - 1, at
    // most 2 of 0 to 3.
    const Lpc* nextWeight = &weighting + 1;
    // Either the segment's first 40 samples belong to the first sub-frame, or, when it begins 23
    // samples in, its first 17.
    const int border = p.stateFirst ? kSubframeLen : len - kSubframeLen;
    std::fill(f + len, f + 2 * len, 0.0f);
    for (int k = -kLpcOrder; k < 0; ++k) f[k] = 0.0f;
    AllPoleFilter(f, weight->data(), border);
    std::array<float, kLpcOrder + len> synt{};
    float* s = synt.data() + kLpcOrder;
    for (int n = 0; n < len; ++n) {
        if (n == border) {
            weight = nextWeight;
            AllPoleFilter(f + n, weight->data(), len - n);
        }
        // Filtering a zero yields what past quantized samples contribute here. The difference from
        // the target is quantized, and the second filtering adds that contribution back for later
        // samples to build on.
        s[n] = 0.0f;
        AllPoleFilter(s + n, weight->data(), 1);
        p.idxVec[n] = QuantizeScalar(f[n] - s[n], kStateSq3.data(), int(kStateSq3.size()));
        s[n] = kStateSq3[p.idxVec[n]];
        AllPoleFilter(s + n, weight->data(), 1);
    }
}

void SpeechEncoder::Encode(const float* samples, uint8_t* frame) {
    std::array<float, kFrameSamples> speech{}, residual{}, decoded{};
    highPass_.Process(samples, speech.data(), kFrameSamples);

    FrameParams p;
    SubframeLpc synthesis, weighting;
    AnalyzeLpc(speech.data(), synthesis, weighting, p);
    for (int n = 0; n < kSubframes; ++n)
        AnalysisFilter(speech.data() + n * kSubframeLen, synthesis[n], kSubframeLen,
                       residual.data() + n * kSubframeLen, analysisMem_);

    p.start = ClassifyFrame(residual.data());
    const int pos = (p.start - 1) * kSubframeLen;
    const int diff = kStateLen - kStateShortLen;
    // The 80-sample state is compared over its first and last 57 samples, 23 apart; the stronger
    // stretch is scalar-quantized, the later one on a tie.
    float e1 = 0.0f, e2 = 0.0f;
    for (int i = 0; i < kStateShortLen; ++i) {
        e1 += residual[pos + i] * residual[pos + i];
        e2 += residual[pos + diff + i] * residual[pos + diff + i];
    }
    p.stateFirst = e1 > e2 ? 1 : 0;
    SearchState(residual.data() + StateStartPos(p), synthesis[p.start - 1], weighting[p.start - 1], p);

    // Targets come from the unquantized residual, while the codebook memory holds reconstructed
    // excitation as in the decoder. A reversed segment with origin 39 takes sample 3 from position
    // 36. Packing has to wait until the indices are filled in here.
    BuildResidual(p, synthesis, decoded.data(), [&](const ResidualSegment& seg, const float* mem) {
        std::array<float, kSubframeLen> target{};
        for (int k = 0; k < seg.len; ++k) target[k] = residual[seg.FramePos(k)];
        SearchCodebook(seg, target.data(), mem, weighting[seg.weightSubframe]);
    });
    PackFrame(p, frame);
}

}  // namespace ilbc
