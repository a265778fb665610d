/*
 * Codes a target segment as a sum of scaled codebook vectors, picked one after another. Target and
 * memory are filtered together, the candidate vectors and their inverse energies are built once,
 * and each stage then takes the best match and subtracts it before the next stage looks at what is
 * left. Candidates are numbered as in ConstructCodebookVector, plain section first and filtered
 * section second, so an index means the same position in both.
 */
#include "CodebookSearch.h"

#include <algorithm>
#include <cmath>

#include "Frame.h"

namespace ilbc {
namespace {

constexpr float kEps = 2.220446049250313e-016f;
// SearchCodebook stores both sections at once, so twice the section size must stay within this.
constexpr int kMaxVectors = 256;

float QuantizeGain(float in, float maxIn, int levels, int& index) {
    // The floor keeps the levels apart when the previous gain is near zero.
    const float scale = std::max(maxIn, 0.1f);
    const float* cb = levels == 8 ? kGainSq3.data() : levels == 16 ? kGainSq4.data() : kGainSq5.data();
    float best = 1e7f;
    index = 0;
    for (int i = 0; i < levels; ++i) {
        const float d = (in - scale * cb[i]) * (in - scale * cb[i]);
        if (d < best) {
            best = d;
            index = i;
        }
    }
    return scale * cb[index];
}

bool Allowed(const ResidualSegment& seg, int stage, int index) {
    // Block 1 may use just the restricted indices after its first stage.
    return !(seg.block == 1 && stage > 0) || IsCodableRestrictedIndex(index);
}

}  // namespace

void SearchCodebook(const ResidualSegment& seg, const float* target, const float* mem, const Lpc& weighting) {
    const int len = seg.len, lMem = seg.lMem;
    // Memory and target through the weighting filter, starting from rest.
    std::array<float, kLpcOrder + kCbMemLen + kSubframeLen> buf{};
    std::copy(mem, mem + lMem, buf.begin() + kLpcOrder);
    std::copy(target, target + len, buf.begin() + kLpcOrder + lMem);
    AllPoleFilter(buf.data() + kLpcOrder, weighting.data(), lMem + len);
    const float* wmem = buf.data() + kLpcOrder;
    std::array<float, kSubframeLen> t{};
    std::copy(wmem + lMem, wmem + lMem + len, t.begin());
    float targetEnergy = 0.0f;
    for (int i = 0; i < len; ++i) targetEnergy += t[i] * t[i];

    const int section = CodebookSectionSize(lMem, len);
    const int count = 2 * section;
    std::array<float, kCbMemLen> filtered{};
    FilterCodebookMemory(wmem, lMem, filtered.data());
    std::array<std::array<float, kSubframeLen>, kMaxVectors> vectors;
    std::array<float, kMaxVectors> invEnergy{};
    for (int i = 0; i < count; ++i) {
        if (i < section) {
            SectionVector(vectors[i].data(), wmem, i, lMem, len);
        } else {
            SectionVector(vectors[i].data(), filtered.data(), i - section, lMem, len);
        }
        float e = 0.0f;
        for (int j = 0; j < len; ++j) e += vectors[i][j] * vectors[i][j];
        // A silent vector gets 0, which makes its measure and gain 0 instead of dividing by zero.
        invEnergy[i] = e > 0.0f ? 1.0f / (e + kEps) : 0.0f;
    }

    std::array<float, kCbStages> gains{};
    std::array<float, kSubframeLen> coded{};
    auto& index = *seg.cbIndex;
    auto& gainIndex = *seg.cbGain;
    for (int stage = 0; stage < kCbStages; ++stage) {
        float bestMeasure = -1e7f, gain = 0.0f;
        int best = 0;
        for (int i = 0; i < count; ++i) {
            if (!Allowed(seg, stage, i)) continue;
            float cross = 0.0f;
            for (int j = 0; j < len; ++j) cross += t[j] * vectors[i][j];
            // The first gain is coded as non-negative, so a vector pointing away from the target
            // gets the starting measure and cannot win.
            const float measure = (stage == 0 && cross <= 0.0f) ? -1e7f : cross * cross * invEnergy[i];
            const float g = cross * invEnergy[i];
            if (measure > bestMeasure && std::fabs(g) < kCbMaxGain) {
                best = i;
                bestMeasure = measure;
                gain = g;
            }
        }
        index[stage] = best;
        if (stage == 0) {
            // The first gain is absolute and clamped; later ones are coded relative to the size of
            // the one before.
            gain = QuantizeGain(std::clamp(gain, 0.0f, kCbMaxGain), 1.0f, 32, gainIndex[0]);
        } else {
            gain = QuantizeGain(gain, std::fabs(gains[stage - 1]), stage == 1 ? 16 : 8, gainIndex[stage]);
        }
        for (int j = 0; j < len; ++j) {
            coded[j] += gain * vectors[best][j];
            t[j] -= gain * vectors[best][j];
        }
        gains[stage] = gain;
    }

    // Raise the first gain as far as the coded energy stays below the target's.
    float codedEnergy = 0.0f;
    for (int i = 0; i < len; ++i) codedEnergy += coded[i] * coded[i];
    int j = gainIndex[0];
    for (int i = gainIndex[0]; i < 32; ++i) {
        // Later gains scale with the first, so the whole sum grows by kGainSq5[i] / gains[0]:
        // going from 0.5 to 0.6 multiplies its energy by 1.44, which must stay below the target's.
        if (codedEnergy * kGainSq5[i] * kGainSq5[i] < targetEnergy * gains[0] * gains[0] &&
            kGainSq5[j] < 2.0f * gains[0])
            j = i;
    }
    gainIndex[0] = j;
}

}  // namespace ilbc
