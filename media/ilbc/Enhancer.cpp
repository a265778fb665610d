/*
 * Smooths the excitation by mixing each block with the pitch cycles around it, cut from a sliding
 * history. Process shifts the history, EstimatePitch dates the newest blocks with a period,
 * BlendConcealedTail softens the seam after a concealed frame, and EnhanceBlock gathers the
 * aligned cycles and hands them to Smooth. The order matters: blending needs the new period, and
 * enhancing reads the blended samples. buf_ and period_ shift in step, by one frame and two
 * blocks, so each period stays with its stretch of signal.
 */
#include "Enhancer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Dsp.h"

namespace ilbc {
namespace {

constexpr int kHalfBlock = kEnhBlockLen / 2;
constexpr int kFilterLen = 2 * kEnhFilterHalf + 1;
constexpr int kVecLen = kEnhBlockLen + 2 * kEnhFilterHalf;
constexpr int kCorrDim = 2 * kEnhSlop + 1;
constexpr int kCycles = 2 * kEnhHalfBlocks + 1;
constexpr int kNewBlocks = kFrameSamples / kEnhBlockLen;  // 2 blocks enter per frame
constexpr int kDownsampledLen = 140;
constexpr int kConcealedTail = 40;

int NearestIndex(const float* values, float value, int count) {
    int best = 0;
    float bestErr = (values[0] - value) * (values[0] - value);
    for (int i = 1; i < count; ++i) {
        const float e = (values[i] - value) * (values[i] - value);
        if (e < bestErr) {
            bestErr = e;
            best = i;
        }
    }
    return best;
}

// Four-times upsampling of a short sequence (zeros outside it) with the polyphase filter.
void Upsample(float* out, const float* in, int len) {
    int half = kEnhFilterHalf;
    int offset = 0;
    // A sequence shorter than the filter uses the middle taps only: 7 taps over 5 inputs give
    // offset 1, half 2 and 5 taps.
    if (kFilterLen > len) {
        offset = half - len / 2;
        half = len / 2;
    }
    const int flen = 2 * half + 1;
    for (int g = 0; g < len; ++g) {
        for (int j = 0; j < kEnhUpsampling; ++j) {
            const float* h = kEnhPolyphase.data() + j * kFilterLen + offset;
            float v = 0.0f;
            for (int k = 0; k < flen; ++k) {
                const int s = g + half - k;
                if (s >= 0 && s < len) v += in[s] * h[k];
            }
            out[g * kEnhUpsampling + j] = v;
        }
    }
}

// The block weighted with the surrounding pitch cycles, within the energy bound alpha.
void Smooth(float* out, const float* cycles, float alpha) {
    std::array<float, kCycles> wt{};
    // Nearer cycles weigh more: seven cycles give about 0.15, 0.50, 0.85, 1, 0.85, 0.50 and 0.15.
    // The middle weight is then zeroed because the block itself enters separately.
    for (int i = 1; i <= kCycles; ++i)
        wt[i - 1] = 0.5f * (1.0f - std::cos(2.0f * 3.14159265358979323846f * float(i) / float(kCycles + 1)));
    wt[kEnhHalfBlocks] = 0.0f;
    std::array<float, kEnhBlockLen> surround{};
    for (int k = 0; k < kCycles; ++k) {
        if (k == kEnhHalfBlocks) continue;
        for (int i = 0; i < kEnhBlockLen; ++i) surround[i] += cycles[k * kEnhBlockLen + i] * wt[k];
    }
    const float* cur = cycles + kEnhHalfBlocks * kEnhBlockLen;
    float w00 = 0.0f, w10 = 0.0f, w11 = 0.0f;
    for (int i = 0; i < kEnhBlockLen; ++i) {
        w00 += cur[i] * cur[i];
        w11 += surround[i] * surround[i];
        w10 += surround[i] * cur[i];
    }
    if (std::fabs(w11) < 1.0f) w11 = 1.0f;
    // First attempt: the surroundings alone, scaled to the block's energy. It stands if its
    // squared difference from the block is at most alpha * w00; a silent block gives c = 0 and
    // leaves here as zeros.
    const float c = std::sqrt(w00 / w11);
    float errs = 0.0f;
    for (int i = 0; i < kEnhBlockLen; ++i) {
        out[i] = c * surround[i];
        const float e = cur[i] - out[i];
        errs += e * e;
    }
    if (errs <= alpha * w00) return;
    if (w00 < 1.0f) w00 = 1.0f;
    // Otherwise a and b are solved so that the mix keeps the energy w00 and differs from the block
    // by alpha * w00. denom measures the part of the surroundings not proportional to the block;
    // when it nearly vanishes there is nothing to mix in, and a = 0, b = 1 return the block
    // unchanged.
    const float denom = (w11 * w00 - w10 * w10) / (w00 * w00);
    float a = 0.0f, b = 1.0f;
    if (denom > 0.0001f) {
        a = std::sqrt((alpha - alpha * alpha / 4) / denom);
        b = 1.0f - alpha / 2 - a * w10 / w00;
    }
    for (int i = 0; i < kEnhBlockLen; ++i) out[i] = a * surround[i] + b * cur[i];
}

}  // namespace

void Enhancer::Reset() {
    buf_.fill(0.0f);
    period_.fill(40.0f);
    lastLag_ = 0;
}

// Pitch of the two newest blocks, searched at half the sampling rate.
void Enhancer::EstimatePitch() {
    std::memmove(period_.data(), period_.data() + kNewBlocks, sizeof(float) * (kEnhBlocksTotal - kNewBlocks));
    constexpr int kFirst = kEnhBufLen - kFrameSamples - 120;  // input start of the low-pass filter
    std::array<float, kDownsampledLen> ds{};
    for (int m = 0; m < kDownsampledLen; ++m) {
        const int i = 3 + 2 * m;
        float v = 0.0f;
        for (int j = 0; j < int(kDownsampleFilter.size()); ++j) {
            const int x = kFirst + i - j;
            // The last output, m = 139, starts at kFirst + 281, which is kEnhBufLen + 1, so its
            // two newest taps must be skipped.
            if (x < kEnhBufLen) v += kDownsampleFilter[j] * buf_[x];
        }
        ds[m] = v;
    }
    for (int b = 0; b < kNewBlocks; ++b) {
        // Both targets have at least 60 decimated samples before them, enough for the longest lag
        // of 59. Doubling returns to the full rate, so estimates are even numbers from 20 to 118.
        const int lag = BestPitchLag(ds.data() + 60 + b * kHalfBlock, kHalfBlock, 10, 59);
        period_[kEnhBlocksTotal - kNewBlocks + b] = float(2 * lag);
        lastLag_ = 2 * lag;
    }
}

// After a concealed frame, the concealed samples just before the new frame are cross-faded into a
// backward prediction made from the new frame's first pitch cycle.
void Enhancer::BlendConcealedTail(const float* in) {
    constexpr int n = kConcealedTail;
    const int inlag = int(period_[kEnhBlocksTotal - kNewBlocks]);
    // The half-rate search finds even lags only, so the neighbours on both sides are tried too.
    // The furthest read is in[119 + 39], still inside the frame.
    int lag = inlag - 1;
    float best = CorrelationMeasure(in, in + lag, n);
    for (int l = inlag; l <= inlag + 1; ++l) {
        const float cc = CorrelationMeasure(in, in + l, n);
        if (cc > best) {
            best = cc;
            lag = l;
        }
    }
    period_[kEnhBlocksTotal - kNewBlocks - 1] = float(lag);

    const int tail = kEnhBufLen - 1 - kFrameSamples;  // last concealed sample
    std::array<float, n> pred{};
    // Each predicted sample copies the one a period later. With lag 25, the last 25 come from
    // in[0..24] and the first 15 from the end of the concealed signal.
    const int fromNew = std::min(lag, n);
    for (int m = 0; m < fromNew; ++m) pred[n - 1 - m] = in[lag - 1 - m];
    for (int m = fromNew; m < n; ++m) pred[n - 1 - m] = buf_[tail - (m - fromNew)];

    float eOld = 0.0f, ePred = 0.0f;
    for (int i = 0; i < n; ++i) {
        eOld += buf_[tail - i] * buf_[tail - i];
        ePred += pred[i] * pred[i];
    }
    ePred = std::sqrt(ePred / n);
    eOld = std::sqrt(eOld / n);
    // Holds the prediction to twice the old RMS level, with the last 10 gains rising towards 1 at
    // the new frame: for g = 0.5 they run from 0.5 to 0.95.
    if (ePred > 2.0f * eOld && ePred > 0.0f) {
        const float g = 2.0f * eOld / ePred;
        for (int i = 0; i < n - 10; ++i) pred[i] *= g;
        for (int i = n - 10; i < n; ++i) pred[i] *= float(i - n + 10) * (1.0f - g) / 10.0f + g;
    }
    for (int i = 0; i < n; ++i) {
        // i counts back from the seam: the newest sample is 40/41 prediction, the oldest 40/41 old
        // signal.
        const float w = float(i + 1) / float(n + 1);
        buf_[tail - i] = buf_[tail - i] * w + (1.0f - w) * pred[n - 1 - i];
    }
}

// Locates, at a quarter-sample resolution, the segment near `estimate` that best matches the
// block at `centerStart`, and returns it interpolated.
void Enhancer::RefineCycle(float* seg, float& startPos, int centerStart, float estimate) const {
    const int rounded = int(estimate - 0.5f);
    const int searchStart = std::max(0, rounded - kEnhSlop);
    int searchEnd = rounded + kEnhSlop;
    // Keeps the correlation reads inside buf_ near its end; the clamp below leaves at least one
    // candidate.
    if (searchEnd + kEnhBlockLen >= kEnhBufLen) searchEnd = kEnhBufLen - kEnhBlockLen - 1;
    const int corrDim = std::clamp(searchEnd - searchStart + 1, 1, kCorrDim);
    std::array<float, kCorrDim> corr{};
    for (int i = 0; i < corrDim; ++i) {
        float v = 0.0f;
        for (int j = 0; j < kEnhBlockLen; ++j) v += buf_[searchStart + i + j] * buf_[centerStart + j];
        corr[i] = v;
    }
    std::array<float, kCorrDim * kEnhUpsampling> up{};
    Upsample(up.data(), corr.data(), corrDim);
    int tloc = 0;
    for (int i = 1; i < kEnhUpsampling * corrDim; ++i)
        if (up[i] > up[tloc]) tloc = i;

    startPos = float(searchStart) + float(tloc) / float(kEnhUpsampling) + 1.0f;
    // Splits the peak into a whole shift, rounded up, and a filter phase stepping back from it:
    // tloc = 5 means 1.25 samples, so whole = 2 and the phase is 2 * 4 - 5 = 3 quarters.
    const int whole = (tloc + kEnhUpsampling - 1) / kEnhUpsampling;
    const int st = searchStart + whole - kEnhFilterHalf;
    std::array<float, kVecLen> vect{};
    for (int i = 0; i < kVecLen; ++i) {
        const int x = st + i;
        vect[i] = (x >= 0 && x < kEnhBufLen) ? buf_[x] : 0.0f;
    }
    const float* h = kEnhPolyphase.data() + kFilterLen * (whole * kEnhUpsampling - tloc);
    for (int i = 0; i < kEnhBlockLen; ++i) {
        float v = 0.0f;
        for (int j = 0; j < kFilterLen; ++j) v += vect[i + j] * h[j];
        seg[i] = v;
    }
}

// The block and the pitch cycles before and after it, each aligned to the block.
void Enhancer::CollectCycles(float* cycles, int centerStart) const {
    const float* plocs = kEnhPitchLocations.data();
    std::array<float, kCycles> startPos{};
    std::array<int, kCycles> lagBlock{};
    const int h = kEnhHalfBlocks;
    lagBlock[h] = NearestIndex(plocs, 0.5f * float(2 * centerStart + kEnhBlockLen - 1), kEnhBlocksTotal);
    startPos[h] = float(centerStart);
    std::copy(buf_.begin() + centerStart, buf_.begin() + centerStart + kEnhBlockLen,
              cycles + h * kEnhBlockLen);

    // RefineCycle overwrites startPos[q] with the matched position, so the next step back starts
    // from the match and not from the estimate. Cycles too close to the buffer's edge become zeros
    // and add nothing in Smooth.
    for (int q = h - 1; q >= 0; --q) {
        const float period = period_[lagBlock[q + 1]];
        startPos[q] = startPos[q + 1] - period;
        lagBlock[q] = NearestIndex(plocs, startPos[q] + kHalfBlock - period, kEnhBlocksTotal);
        float* seg = cycles + q * kEnhBlockLen;
        if (startPos[q] - kEnhOverhang >= 0)
            RefineCycle(seg, startPos[q], centerStart, startPos[q]);
        else
            std::fill(seg, seg + kEnhBlockLen, 0.0f);
    }
    std::array<float, kEnhBlocksTotal> plocs2{};
    // A period reaches backward from its block, so the forward walk looks for the block that lands
    // on the current cycle when moved back by its own period.
    for (int i = 0; i < kEnhBlocksTotal; ++i) plocs2[i] = plocs[i] - period_[i];
    for (int q = h + 1; q < kCycles; ++q) {
        lagBlock[q] = NearestIndex(plocs2.data(), startPos[q - 1] + kHalfBlock, kEnhBlocksTotal);
        startPos[q] = startPos[q - 1] + period_[lagBlock[q]];
        float* seg = cycles + q * kEnhBlockLen;
        if (startPos[q] + kEnhBlockLen + kEnhOverhang < kEnhBufLen)
            RefineCycle(seg, startPos[q], centerStart, startPos[q]);
        else
            std::fill(seg, seg + kEnhBlockLen, 0.0f);
    }
}

void Enhancer::EnhanceBlock(float* out, int centerStart) const {
    std::array<float, kCycles * kEnhBlockLen> cycles{};
    CollectCycles(cycles.data(), centerStart);
    Smooth(out, cycles.data(), kEnhAlpha);
}

int Enhancer::Process(const float* in, float* out, bool afterConcealment) {
    std::memmove(buf_.data(), buf_.data() + kFrameSamples, sizeof(float) * (kEnhBufLen - kFrameSamples));
    std::copy(in, in + kFrameSamples, buf_.end() - kFrameSamples);
    EstimatePitch();
    if (afterConcealment) BlendConcealedTail(in);
    // `in` has been read for the last time here, so `out` may be the same buffer.
    for (int b = 0; b < kNewBlocks; ++b)
        EnhanceBlock(out + b * kEnhBlockLen, (5 + b) * kEnhBlockLen + kHalfBlock);
    return lastLag_;
}

}  // namespace ilbc
