#include "Concealment.h"

#include <algorithm>
#include <cmath>

namespace ilbc {
namespace {

constexpr int kCorrRange = 60;
constexpr int kMinLag = 20;
constexpr int kMaxLag = 120;

struct PitchMatch {
    float cc = 0.0f;   // squared correlation over energy
    float per = 0.0f;  // normalised correlation
};

// How well the last `range` samples are predicted from `lag` samples earlier.
PitchMatch MatchAtLag(const float* x, int len, int lag, int range) {
    if (len - range - lag < 0) range = len - lag;
    float cross = 0.0f, past = 0.0f, now = 0.0f;
    for (int i = 0; i < range; ++i) {
        const float a = x[len - range + i], b = x[len - range + i - lag];
        cross += a * b;
        past += b * b;
        now += a * a;
    }
    PitchMatch m;
    if (past > 0.0f) {
        m.cc = cross * cross / past;
        m.per = std::fabs(cross) / (std::sqrt(past) * std::sqrt(now));
    }
    return m;
}

}  // namespace

void Concealment::Reset() {
    prevLpc_.fill(0.0f);
    prevLpc_[0] = 1.0f;
    prevResidual_.fill(0.0f);
    prevLag_ = 120;
    periodicity_ = 0.0f;
    lostInRow_ = 0;
    prevLost_ = false;
    seed_ = 777;
}

void Concealment::Received(const float* residual, const Lpc& lpc) {
    std::copy(residual, residual + kFrameSamples, prevResidual_.begin());
    prevLpc_ = lpc;
    lostInRow_ = 0;
    prevLost_ = false;
}

void Concealment::Conceal(float* out, Lpc& lpc, int pitchLag) {
    constexpr int n = kFrameSamples;
    ++lostInRow_;
    int lag = prevLag_;
    float per = periodicity_;
    if (!prevLost_) {
        // The lag is kept within the pitch range so that the repetition stays inside the last frame.
        const int inlag = std::clamp(pitchLag, kMinLag, kMaxLag);
        lag = inlag - 3;
        PitchMatch best = MatchAtLag(prevResidual_.data(), n, lag, kCorrRange);
        for (int l = inlag - 2; l <= inlag + 3; ++l) {
            const PitchMatch m = MatchAtLag(prevResidual_.data(), n, l, kCorrRange);
            if (m.cc > best.cc) {
                best = m;
                lag = l;
            }
        }
        per = best.per;
    }

    // Fade out over a long loss: full level for two frames' worth of 320 samples, then 0.9, 0.7, 0.5
    // and silence after 1280 samples.
    const int lost = lostInRow_ * n;
    const float gain = lost > 4 * 320   ? 0.0f
                       : lost > 3 * 320 ? 0.5f
                       : lost > 2 * 320 ? 0.7f
                       : lost > 320     ? 0.9f
                                        : 1.0f;

    const float root = std::sqrt(per);
    const float pitchFact = root > 0.7f ? 1.0f : root > 0.4f ? (root - 0.4f) / (0.7f - 0.4f) : 0.0f;
    const int useLag = lag < 80 ? 2 * lag : lag;

    std::array<float, kFrameSamples> noise{};
    float energy = 0.0f;
    for (int i = 0; i < n; ++i) {
        seed_ = (seed_ * 69069u + 1u) & 0x7fffffffu;
        const int pick = i - (50 + int(seed_ % 70u));
        noise[i] = pick < 0 ? prevResidual_[n + pick] : noise[pick];
        const int p = i - useLag;
        const float periodic = p < 0 ? prevResidual_[n + p] : out[p];
        const float taper = i < 80 ? 1.0f : 0.95f;
        out[i] = taper * gain * (pitchFact * periodic + (1.0f - pitchFact) * noise[i]);
        energy += out[i] * out[i];
    }
    // A quiet result is replaced by (equally faded) noise alone.
    if (std::sqrt(energy / n) < 30.0f)
        for (int i = 0; i < n; ++i) out[i] = gain * noise[i];

    lpc = prevLpc_;
    prevLag_ = lag;
    periodicity_ = per;
    prevLost_ = true;
    std::copy(out, out + n, prevResidual_.begin());
}

}  // namespace ilbc
