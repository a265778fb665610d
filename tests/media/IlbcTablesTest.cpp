// The codec's constant tables, checked against what can be recomputed from their definitions,
// and the conversions built on them run both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ilbc/Dsp.h"
#include "ilbc/Tables.h"

using namespace ilbc;

namespace {
constexpr double kQ15 = 1.0 / 32768.0;  // the tables hold 16-bit fixed-point values
}

TEST(IlbcTables, WindowsFollowTheirFormulas) {
    for (int i = 0; i < kLpcWindowLen; ++i) {
        const double hann = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * (i + 1) / 241.0));
        EXPECT_NEAR(kLpcWindow[i], hann, kQ15) << i;
        EXPECT_EQ(kLpcWindow[i], kLpcWindow[kLpcWindowLen - 1 - i]) << i;
    }
    // No look-ahead: a 220-sample rising half-sine squared, then a 20-sample cosine fall (its 1.0
    // saturates at 32767/32768).
    for (int i = 0; i < 220; ++i) {
        const double s = std::sin(std::numbers::pi * (i + 1) / 441.0);
        EXPECT_NEAR(kLpcAsymWindow[i], s * s, kQ15) << i;
    }
    for (int k = 0; k < 20; ++k)
        EXPECT_NEAR(kLpcAsymWindow[220 + k], std::cos(std::numbers::pi * k / 40.0), 2 * kQ15) << k;
    // Gaussian lag window for 60 Hz bandwidth at 8 kHz, with white-noise correction at lag 0.
    EXPECT_FLOAT_EQ(kLpcLagWindow[0], 1.0001f);
    for (int k = 1; k < kLpcLen; ++k) {
        const double x = 2.0 * std::numbers::pi * 60.0 * k / 8000.0;
        EXPECT_NEAR(kLpcLagWindow[k], std::exp(-0.5 * x * x), 1e-6) << k;
    }
}

TEST(IlbcTables, GainAndStateQuantizersAreTheirUniformGrids) {
    for (int i = 0; i < 32; ++i) EXPECT_NEAR(kGainSq5[i], 1.2 * (i + 1) / 32.0, kQ15 * 2) << i;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(kGainSq4[i], -1.05 + 0.15 * i, kQ15 * 2) << i;
    const double sq3[] = {-1.0, -0.66, -0.33, 0.0, 0.25, 0.5, 0.75, 1.0};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(kGainSq3[i], sq3[i], 0.0002) << i;
    for (size_t i = 1; i < kStateSq3.size(); ++i) EXPECT_LT(kStateSq3[i - 1], kStateSq3[i]);
    for (size_t i = 1; i < kStateMaxAmp.size(); ++i) EXPECT_LT(kStateMaxAmp[i - 1], kStateMaxAmp[i]);
    EXPECT_NEAR(kStateMaxAmp.front(), 1.0, 0.001);  // peaks from 10 up
    EXPECT_NEAR(kStateMaxAmp.back(), 4.1, 0.01);    // to about 12,600
}

TEST(IlbcTables, LsfCodebookHoldsOrderedFrequencies) {
    EXPECT_EQ(kLsfCodebook.size(),
              size_t(kLsfSplitDim[0] * kLsfSplitSize[0] + kLsfSplitDim[1] * kLsfSplitSize[1] +
                     kLsfSplitDim[2] * kLsfSplitSize[2]));
    int pos = 0;
    for (int s = 0; s < kLsfSplits; ++s) {
        for (int v = 0; v < kLsfSplitSize[s]; ++v, pos += kLsfSplitDim[s]) {
            for (int j = 0; j < kLsfSplitDim[s]; ++j) {
                EXPECT_GT(kLsfCodebook[pos + j], 0.1f) << s << "/" << v;
                EXPECT_LT(kLsfCodebook[pos + j], 3.0f) << s << "/" << v;
                if (j > 0) {
                    EXPECT_LT(kLsfCodebook[pos + j - 1], kLsfCodebook[pos + j]) << s << "/" << v;
                }
            }
        }
    }
    for (int i = 1; i < kLpcOrder; ++i) EXPECT_LT(kLsfMean[i - 1], kLsfMean[i]);
    for (int i = 0; i < kSubframes; ++i) EXPECT_FLOAT_EQ(kLsfWeights20ms[i], (3 - i) / 4.0f);
}

TEST(IlbcTables, FiltersHaveTheirDesignedShape) {
    for (const auto* zeros : {&kHpInZeros, &kHpOutZeros}) {
        EXPECT_EQ((*zeros)[0], (*zeros)[2]);
        EXPECT_NEAR((*zeros)[0] + (*zeros)[1] + (*zeros)[2], 0.0, 1e-4);  // a zero at DC
    }
    for (const auto* poles : {&kHpInPoles, &kHpOutPoles}) {
        EXPECT_EQ((*poles)[0], 1.0f);
        EXPECT_LT((*poles)[2], 1.0f);  // stable
        EXPECT_LT(std::fabs((*poles)[1]), 1.0f + (*poles)[2]);
    }
    for (size_t i = 0; i < kDownsampleFilter.size(); ++i)
        EXPECT_EQ(kDownsampleFilter[i], kDownsampleFilter[kDownsampleFilter.size() - 1 - i]);
    // Polyphase upsampler: phase 0 passes the centre sample, phases 1 and 3 mirror each other,
    // phase 2 is symmetric, and every phase passes DC nearly unchanged.
    const auto row = [](int r, int k) { return kEnhPolyphase[r * 7 + k]; };
    for (int k = 0; k < 7; ++k) EXPECT_EQ(row(0, k), k == 3 ? 1.0f : 0.0f);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(row(3, k), row(1, 5 - k)) << k;
        EXPECT_EQ(row(2, k), row(2, 5 - k)) << k;
    }
    for (int r = 0; r < 4; ++r) {
        float sum = 0.0f;
        for (int k = 0; k < 7; ++k) sum += row(r, k);
        EXPECT_NEAR(sum, 1.0, 0.03) << r;
    }
    for (int i = 0; i < kEnhBlocksTotal; ++i) EXPECT_EQ(kEnhPitchLocations[i], 40.0f + 80.0f * i);
}

TEST(IlbcTables, BitAllocationFillsTheFrameAndMatchesTheTables) {
    const BitAllocation& b = kBits20ms;
    auto bits = [](const BitAllocation::Classes& c) { return c[0] + c[1] + c[2]; };
    int total = bits(b.start) + bits(b.stateFirst) + bits(b.scale) + kStateShortLen * bits(b.state);
    for (int s = 0; s < kLsfSplits; ++s) {
        EXPECT_EQ(1 << bits(b.lsf[s]), kLsfSplitSize[s]);
        total += bits(b.lsf[s]);
    }
    for (int k = 0; k < kCbStages; ++k) total += bits(b.extraCbIndex[k]) + bits(b.extraCbGain[k]);
    for (int i = 0; i < kCodedSubframes; ++i)
        for (int k = 0; k < kCbStages; ++k) total += bits(b.cbIndex[i][k]) + bits(b.cbGain[i][k]);
    EXPECT_EQ(total, kFrameBytes * 8 - 1);  // the last bit is the empty-frame flag
    EXPECT_EQ(1 << bits(b.scale), int(kStateMaxAmp.size()));
    EXPECT_EQ(1 << bits(b.state), int(kStateSq3.size()));
    const int gainLevels[] = {32, 16, 8};
    for (int k = 0; k < kCbStages; ++k) {
        EXPECT_EQ(1 << bits(b.extraCbGain[k]), gainLevels[k]);
        for (int i = 0; i < kCodedSubframes; ++i) EXPECT_EQ(1 << bits(b.cbGain[i][k]), gainLevels[k]);
    }
}

TEST(IlbcTables, LsfAndPredictorConvertBothWays) {
    // Every codebook mean and a spread of codebook entries survive LSF -> predictor -> LSF within
    // the root finder's grid.
    std::vector<Lsf> cases = {kLsfMean};
    for (int v = 0; v < 64; v += 9) {
        std::array<int, kLsfSplits> index = {v, 2 * v, 127 - 2 * v};
        Lsf lsf = DequantizeLsf(index);
        StabilizeLsf(lsf);
        cases.push_back(lsf);
    }
    for (const Lsf& lsf : cases) {
        const Lsf back = LpcToLsf(LsfToLpc(lsf));
        for (int i = 0; i < kLpcOrder; ++i) EXPECT_NEAR(back[i], lsf[i], 0.01) << i;
    }
}
