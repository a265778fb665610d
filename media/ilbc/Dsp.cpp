/*
 * Supplies the filters, spectral conversions and codebook arithmetic for coding speech with linear
 * prediction. Quantized line spectral frequencies are looked up, interpolated per sub-frame and
 * turned into filter coefficients; excitation is rebuilt from the codebook memory or from a coded
 * start state. AllPoleFilter and ZeroPoleFilter read kLpcOrder samples before their pointers,
 * while SynthesisFilter and AnalysisFilter supply that history themselves from the caller's mem.
 */
#include "Dsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ilbc {
namespace {

constexpr float kTwoPi = 6.283185307f;
constexpr float kFloatMax = 1.0e37f;
constexpr int kHalfOrder = kLpcOrder / 2;

}  // namespace

// Input and output histories stay in the object, so consecutive blocks join up. a_[0] is not read
// and counts as 1.
void Biquad::Process(const float* in, float* out, int len) {
    for (int i = 0; i < len; ++i) {
        const float x = in[i];
        float y = b_[0] * x + b_[1] * x1_ + b_[2] * x2_;
        x2_ = x1_;
        x1_ = x;
        y -= a_[1] * y1_ + a_[2] * y2_;
        y2_ = y1_;
        y1_ = y;
        out[i] = y;
    }
}

// Works in place, so io[n - k] already holds outputs when io[n] is computed. The kLpcOrder samples
// before io must be valid: they are the filter's history, zeros for a start from rest.
void AllPoleFilter(float* io, const float* a, int len) {
    for (int n = 0; n < len; ++n) {
        float v = io[n];
        for (int k = 1; k <= kLpcOrder; ++k) v -= a[k] * io[n - k];
        io[n] = v;
    }
}

void SynthesisFilter(float* io, const Lpc& a, int len, std::array<float, kLpcOrder>& mem) {
    std::array<float, kLpcOrder + kSubframeLen * 4> buf{};
    std::copy(mem.begin(), mem.end(), buf.begin());
    std::copy(io, io + len, buf.begin() + kLpcOrder);
    AllPoleFilter(buf.data() + kLpcOrder, a.data(), len);
    std::copy(buf.begin() + kLpcOrder, buf.begin() + kLpcOrder + len, io);
    // The last kLpcOrder outputs become the next call's history; a len below kLpcOrder keeps part
    // of the old one. The buffer limits len to four sub-frames.
    std::copy(buf.begin() + len, buf.begin() + len + kLpcOrder, mem.begin());
}

// Undoes SynthesisFilter with the same coefficients: the sum runs over past inputs, so mem holds
// inputs here and outputs there.
void AnalysisFilter(const float* in, const Lpc& a, int len, float* out, std::array<float, kLpcOrder>& mem) {
    std::array<float, kLpcOrder + kSubframeLen * 4> buf{};
    std::copy(mem.begin(), mem.end(), buf.begin());
    std::copy(in, in + len, buf.begin() + kLpcOrder);
    const float* x = buf.data() + kLpcOrder;
    for (int n = 0; n < len; ++n) {
        float v = x[n];
        for (int k = 1; k <= kLpcOrder; ++k) v += a[k] * x[n - k];
        out[n] = v;
    }
    std::copy(buf.begin() + len, buf.begin() + len + kLpcOrder, mem.begin());
}

// Needs kLpcOrder samples before both in and out, since the zeros look back in one and the poles
// in the other.
void ZeroPoleFilter(const float* in, const float* zeros, const float* poles, int len, float* out) {
    for (int n = 0; n < len; ++n) {
        float v = zeros[0] * in[n];
        for (int k = 1; k <= kLpcOrder; ++k) v += zeros[k] * in[n - k];
        out[n] = v;
    }
    AllPoleFilter(out, poles, len);
}

Lpc BandwidthExpand(const Lpc& in, float chirp) {
    Lpc out;
    float c = chirp;
    out[0] = in[0];
    // Coefficient i is scaled by chirp to the power i: 0.9 gives 0.9, 0.81, 0.729. A chirp below 1
    // pulls the poles inwards and widens the resonances.
    for (int i = 1; i < kLpcLen; ++i) {
        out[i] = c * in[i];
        c *= chirp;
    }
    return out;
}

// Roots of the symmetric and antisymmetric polynomials, found alternately on a grid that is
// refined three times around every sign change.
Lsf LpcToLsf(const Lpc& a) {
    static constexpr std::array<float, 4> kSteps = {0.00635f, 0.003175f, 0.0015875f, 0.00079375f};
    std::array<float, kHalfOrder> p{}, q{};
    for (int i = 0; i < kHalfOrder; ++i) {
        p[i] = -(a[i + 1] + a[kLpcOrder - i]);
        q[i] = a[kLpcOrder - i] - a[i + 1];
    }
    std::array<float, kHalfOrder> pPre{}, qPre{};
    // Divides the known root at z = -1 out of the symmetric polynomial and, below, the one at z =
    // 1 out of the antisymmetric one; the middle coefficient is halved for the cosine recursion.
    pPre[0] = -1.0f - p[0];
    for (int i = 1; i < kHalfOrder; ++i) pPre[i] = -pPre[i - 1] - p[i];
    pPre[4] /= 2;
    qPre[0] = 1.0f - q[0];
    for (int i = 1; i < kHalfOrder; ++i) qPre[i] = qPre[i - 1] - q[i];
    qPre[4] /= 2;

    Lsf freq{};
    float omega = 0.0f, oldOmega = 0.0f;
    float oldP = kFloatMax, oldQ = kFloatMax;
    for (int idx = 0; idx < kLpcOrder; ++idx) {
        // The roots of the two polynomials interlace, so even frequencies come from one and odd
        // from the other.
        const auto& coef = (idx & 1) == 0 ? pPre : qPre;
        float& old = (idx & 1) == 0 ? oldP : oldQ;
        int stepIdx = 0;
        float step = kSteps[0];
        while (stepIdx < int(kSteps.size())) {
            const float c = std::cos(omega * kTwoPi);
            const float h1 = 2.0f * c + coef[0];
            const float h2 = 2.0f * c * h1 - 1.0f + coef[1];
            const float h3 = 2.0f * c * h2 - h1 + coef[2];
            const float h4 = 2.0f * c * h3 - h2 + coef[3];
            const float h5 = c * h4 - h3 + coef[4];
            // A sign change brackets a root; reaching 0.5, half the sampling rate, ends the search
            // if none is found.
            if (h5 * old <= 0.0f || omega >= 0.5f) {
                if (stepIdx == int(kSteps.size()) - 1) {
                    freq[idx] = std::fabs(h5) >= std::fabs(old) ? omega - step : omega;
                    // Past the root the polynomial has the other sign; the huge value stands for
                    // that until the next evaluation.
                    old = old >= 0.0f ? -kFloatMax : kFloatMax;
                    omega = oldOmega;
                    stepIdx = int(kSteps.size());
                } else {
                    if (stepIdx == 0) oldOmega = omega;
                    ++stepIdx;
                    // Goes back half an interval: a change seen at 0.0127 is tested next at
                    // 0.009525.
                    omega -= kSteps[stepIdx];
                    step = kSteps[stepIdx];
                }
            } else {
                old = h5;
                omega += step;
            }
        }
    }
    for (float& f : freq) f *= kTwoPi;
    return freq;
}

Lpc LsfToLpc(Lsf freq) {
    for (float& f : freq) f *= 0.159154943f;  // to fractions of the sampling rate
    // If either end lies outside the open range 0 to 0.5 it is replaced, and the frequencies
    // between are spread evenly, discarding their old values.
    if (freq[0] <= 0.0f || freq[kLpcOrder - 1] >= 0.5f) {
        if (freq[0] <= 0.0f) freq[0] = 0.022f;
        if (freq[kLpcOrder - 1] >= 0.5f) freq[kLpcOrder - 1] = 0.499f;
        const float step = (freq[kLpcOrder - 1] - freq[0]) / float(kLpcOrder - 1);
        for (int i = 1; i < kLpcOrder; ++i) freq[i] = freq[i - 1] + step;
    }
    std::array<float, kHalfOrder> p{}, q{}, a1{}, a2{}, b1{}, b2{};
    std::array<float, kHalfOrder + 1> a{}, b{};
    for (int i = 0; i < kHalfOrder; ++i) {
        p[i] = std::cos(kTwoPi * freq[2 * i]);
        q[i] = std::cos(kTwoPi * freq[2 * i + 1]);
    }
    // One pass to prime the recursions with the impulse, then one per output coefficient.
    auto pass = [&](float a0, float b0) {
        a[0] = a0;
        b[0] = b0;
        for (int i = 0; i < kHalfOrder; ++i) {
            // Runs two cascades of second-order sections, one per polynomial; a2 must take the old
            // a1 before a1 is overwritten.
            a[i + 1] = a[i] - 2 * p[i] * a1[i] + a2[i];
            b[i + 1] = b[i] - 2 * q[i] * b1[i] + b2[i];
            a2[i] = a1[i];
            a1[i] = a[i];
            b2[i] = b1[i];
            b1[i] = b[i];
        }
    };
    // This pass and the next feed in the factors 1 + 1/z and 1 - 1/z, the roots that LpcToLsf
    // divides out.
    pass(0.25f, 0.25f);
    Lpc out{};
    out[0] = 1.0f;
    for (int j = 0; j < kLpcOrder; ++j) {
        if (j == 0) {
            pass(0.25f, -0.25f);
        } else {
            pass(0.0f, 0.0f);
        }
        out[j + 1] = 2 * (a[kHalfOrder] + b[kHalfOrder]);
    }
    return out;
}

Lsf InterpolateLsf(const Lsf& a, const Lsf& b, float weightOfA) {
    Lsf out;
    const float w2 = 1.0f - weightOfA;
    for (int i = 0; i < kLpcOrder; ++i) out[i] = weightOfA * a[i] + w2 * b[i];
    return out;
}

bool StabilizeLsf(Lsf& lsf) {
    constexpr float kMinGap = 0.039f, kHalfGap = 0.0195f, kMax = 3.14f, kMin = 0.01f;
    bool changed = false;
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < kLpcOrder - 1; ++k) {
            if (lsf[k + 1] - lsf[k] < kMinGap) {
                // A crossed pair has its upper value placed above the lower: 1.00, 0.98 becomes
                // 1.00, 1.0195. A close pair is pushed apart both ways: 1.00, 1.01 becomes 0.9805,
                // 1.0295. The second pass treats gaps still too small.
                if (lsf[k + 1] < lsf[k]) {
                    lsf[k + 1] = lsf[k] + kHalfGap;
                    lsf[k] = lsf[k + 1] - kHalfGap;
                } else {
                    lsf[k] -= kHalfGap;
                    lsf[k + 1] += kHalfGap;
                }
                changed = true;
            }
            if (lsf[k] < kMin) {
                lsf[k] = kMin;
                changed = true;
            }
            if (lsf[k] > kMax) {
                lsf[k] = kMax;
                changed = true;
            }
        }
    }
    return changed;
}

Lsf DequantizeLsf(const std::array<int, kLsfSplits>& index) {
    Lsf out{};
    int pos = 0, cbPos = 0;
    for (int s = 0; s < kLsfSplits; ++s) {
        const int dim = kLsfSplitDim[s];
        // The splits' tables lie one after another, index[s] choosing a row of dim values; it must
        // be below kLsfSplitSize[s].
        for (int j = 0; j < dim; ++j) out[pos + j] = kLsfCodebook[cbPos + index[s] * dim + j];
        pos += dim;
        cbPos += dim * kLsfSplitSize[s];
    }
    return out;
}

SubframeLpc InterpolatedLpc(const Lsf& previous, const Lsf& current, float chirp) {
    SubframeLpc out;
    for (int i = 0; i < kSubframes; ++i) {
        const Lpc a = LsfToLpc(InterpolateLsf(previous, current, kLsfWeights20ms[i]));
        out[i] = chirp == 1.0f ? a : BandwidthExpand(a, chirp);
    }
    return out;
}

float DequantizeGain(int index, float maxIn, int levels) {
    // The same floor as in the encoder's QuantizeGain, so both agree on small gains; the previous
    // gain passed here may be negative.
    const float scale = std::max(std::fabs(maxIn), 0.1f);
    switch (levels) {
        case 8:
            return scale * kGainSq3[index];
        case 16:
            return scale * kGainSq4[index];
        default:
            return scale * kGainSq5[index];
    }
}

int CodebookSectionSize(int lMem, int len) {
    // Plain positions, plus interpolated ones for a full sub-frame: lMem 147 and len 40 give 108 +
    // 20 = 128.
    return lMem - len + 1 + (len == kSubframeLen ? len / 2 : 0);
}

// The memory smoothed with the codebook expansion filter (the source of the second section).
void FilterCodebookMemory(const float* mem, int lMem, float* out) {
    constexpr int kHalf = kCbFilterLen / 2;
    std::array<float, kCbMemLen + kCbFilterLen> padded{};
    // The zero padding lets the filter run over both ends; output k starts from mem[k - kHalf +
    // 1].
    std::copy(mem, mem + lMem, padded.begin() + kHalf - 1);
    for (int k = 0; k < lMem; ++k) {
        float v = 0.0f;
        for (int j = 0; j < kCbFilterLen; ++j) v += padded[k + j] * kCbFilter[kCbFilterLen - 1 - j];
        out[k] = v;
    }
}

void SectionVector(float* out, const float* mem, int pos, int lMem, int len) {
    const int plain = lMem - len + 1;
    if (pos < plain) {
        // Position 0 is the newest len samples, and each step goes one sample further back.
        std::memcpy(out, mem + lMem - (pos + len), sizeof(float) * len);
        return;
    }
    // These vectors repeat the last lag samples, too few to fill len. With lag 20 and len 40,
    // samples 0 to 14 are copied, 15 to 19 fade into those one lag earlier, and 20 to 39 repeat
    // the last 20.
    const int lag = (pos - plain) + len / 2;  // 20..39
    const int k = 2 * lag;
    const int ilow = lag - 5;
    std::memcpy(out, mem + lMem - lag, sizeof(float) * ilow);
    float alfa = 0.0f;
    for (int j = ilow; j < lag; ++j) {
        out[j] = (1.0f - alfa) * mem[lMem - lag + j] + alfa * mem[lMem - k + j];
        alfa += 0.2f;
    }
    std::memcpy(out + lag, mem + lMem - k + lag, sizeof(float) * (len - lag));
}

void ConstructCodebookVector(float* out, const std::array<int, kCbStages>& index,
                             const std::array<int, kCbStages>& gain, const float* mem, int lMem, int len) {
    std::array<float, kCbStages> g{};
    g[0] = DequantizeGain(gain[0], 1.0f, 32);
    g[1] = DequantizeGain(gain[1], g[0], 16);
    g[2] = DequantizeGain(gain[2], g[1], 8);
    const int base = CodebookSectionSize(lMem, len);
    std::array<float, kCbMemLen> filtered{};
    bool haveFiltered = false;
    std::array<float, kSubframeLen> vec{};
    std::fill(out, out + len, 0.0f);
    for (int s = 0; s < kCbStages; ++s) {
        if (index[s] < base) {
            SectionVector(vec.data(), mem, index[s], lMem, len);
        } else {
            // Filtered at most once, and not at all when the indices stay in the first section.
            if (!haveFiltered) FilterCodebookMemory(mem, lMem, filtered.data());
            haveFiltered = true;
            SectionVector(vec.data(), filtered.data(), index[s] - base, lMem, len);
        }
        for (int j = 0; j < len; ++j) out[j] += g[s] * vec[j];
    }
}

void ConstructState(int idxForMax, const std::array<int, kStateShortLen>& idxVec, const Lpc& synthesis,
                    float* out) {
    constexpr int len = kStateShortLen;
    const float maxVal = std::pow(10.0f, kStateMaxAmp[idxForMax]) / 4.5f;
    Lpc numerator;
    // Reversing the coefficients makes the zeros mirror the poles, so the filter changes phase and
    // not magnitude.
    for (int k = 0; k < kLpcOrder; ++k) numerator[k] = synthesis[kLpcOrder - k];
    numerator[kLpcOrder] = synthesis[0];
    std::array<float, kLpcOrder + 2 * len> tmp{}, fout{};
    for (int k = 0; k < len; ++k) tmp[kLpcOrder + k] = maxVal * kStateSq3[idxVec[len - 1 - k]];
    // Circular convolution with the all-pass filter, in time-reversed order.
    ZeroPoleFilter(tmp.data() + kLpcOrder, numerator.data(), synthesis.data(), 2 * len,
                   fout.data() + kLpcOrder);
    const float* f = fout.data() + kLpcOrder;
    // The second half is the filter's ringing after the input ended; adding it onto the first
    // closes the circle, and the index undoes the reversal: out[0] is f[len - 1] + f[2 * len - 1].
    for (int k = 0; k < len; ++k) out[k] = f[len - 1 - k] + f[2 * len - 1 - k];
}

float CorrelationMeasure(const float* target, const float* regressor, int len) {
    float cross = 0.0f, energy = 0.0f;
    for (int i = 0; i < len; ++i) {
        cross += target[i] * regressor[i];
        energy += regressor[i] * regressor[i];
    }
    // Zero correlation is caught here too, so a silent regressor does not divide by zero.
    return cross > 0.0f ? cross * cross / energy : 0.0f;
}

// Reads up to maxLag samples before target, which must exist. The strict comparison keeps the
// shortest lag on a tie.
int BestPitchLag(const float* target, int len, int minLag, int maxLag) {
    int lag = minLag;
    float best = CorrelationMeasure(target, target - minLag, len);
    for (int l = minLag + 1; l <= maxLag; ++l) {
        const float cc = CorrelationMeasure(target, target - l, len);
        if (cc > best) {
            best = cc;
            lag = l;
        }
    }
    return lag;
}

}  // namespace ilbc
