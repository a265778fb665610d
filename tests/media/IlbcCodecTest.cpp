// The codec on synthetic input: frame layout and its checks, determinism, concealment of lost and
// malformed frames, and the 16-bit glue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "IlbcDecoder.h"
#include "IlbcEncoder.h"
#include "ilbc/Frame.h"
#include "ilbc/SpeechDecoder.h"

using namespace ilbc;

namespace {

// A voiced-sounding test signal: a 125 Hz pulse train through a resonance, slowly changing level.
std::vector<short> Voiced(int blocks, double level = 8000.0) {
    std::vector<short> out(size_t(blocks) * kFrameSamples);
    double y1 = 0, y2 = 0;
    // The recursion has poles of radius 0.9 (0.81 is its square) near 606 Hz at 8 kHz. After the
    // 64 samples between pulses the ringing has fallen to about 0.1 percent, so y stays bounded
    // and each pulse starts almost afresh.
    for (size_t n = 0; n < out.size(); ++n) {
        const double pulse = (n % 64 == 0) ? 1.0 : 0.0;
        const double y = pulse + 1.6 * y1 - 0.81 * y2;
        y2 = y1;
        y1 = y;
        // The level swings between 0.2 and 1.0 once every 4000 samples, half a second at 8 kHz.
        const double env = 0.6 + 0.4 * std::sin(2.0 * 3.14159265 * double(n) / 4000.0);
        // The clamp comes before the conversion because a double outside the range of short has no
        // defined result.
        out[n] = short(std::clamp(level * env * y / 4.0, -32768.0, 32767.0));
    }
    return out;
}

// Codes a whole signal with a single encoder, so state carries from frame to frame. The length
// must be a multiple of kFrameSamples: the buffer size rounds a partial frame down, while the loop
// would still visit it.
std::vector<uint8_t> Encode(const std::vector<short>& pcm) {
    IlbcEncoder enc;
    std::vector<uint8_t> frames(pcm.size() / kFrameSamples * kFrameBytes);
    for (size_t f = 0; f * kFrameSamples < pcm.size(); ++f)
        enc.Encode(&pcm[f * kFrameSamples], &frames[f * kFrameBytes]);
    return frames;
}

// Draws only parameter sets that UnpackFrame must accept, so start is 1 to 3 and the extra
// codebook index stops at 125. The generator is passed by reference and advances, which makes
// successive calls differ.
FrameParams RandomParams(std::mt19937& rng) {
    auto r = [&](int n) { return int(rng() % unsigned(n)); };
    FrameParams p;
    p.lsf = {r(64), r(128), r(128)};
    p.start = 1 + r(3);
    p.stateFirst = r(2);
    p.idxForMax = r(64);
    for (int& v : p.idxVec) v = r(8);
    for (int k = 0; k < kCbStages; ++k) {
        p.extraCbIndex[k] = r(126);
        // The three gain stages have 32, 16 and 8 levels, or 5, 4 and 3 bits.
        p.extraCbGain[k] = r(k == 0 ? 32 : k == 1 ? 16 : 8);
        for (int i = 0; i < kCodedSubframes; ++i) {
            int idx;
            // Later stages of the first sub-frame are redrawn until IsCodableRestrictedIndex
            // accepts the index; elsewhere the first draw from 0 to 255 stands.
            do idx = r(256);
            while (i == 0 && k > 0 && !IsCodableRestrictedIndex(idx));
            p.cbIndex[i][k] = idx;
            p.cbGain[i][k] = r(k == 0 ? 32 : k == 1 ? 16 : 8);
        }
    }
    return p;
}

// A field added to FrameParams must be added here too, or the round-trip test will not notice its
// loss.
bool SameParams(const FrameParams& a, const FrameParams& b) {
    return a.lsf == b.lsf && a.start == b.start && a.stateFirst == b.stateFirst &&
           a.idxForMax == b.idxForMax && a.idxVec == b.idxVec && a.extraCbIndex == b.extraCbIndex &&
           a.extraCbGain == b.extraCbGain && a.cbIndex == b.cbIndex && a.cbGain == b.cbGain;
}

// Mean square per sample rather than a sum, so a ratio of 4 means twice the amplitude. n must not
// be zero.
double Energy(const float* x, int n) {
    double e = 0;
    for (int i = 0; i < n; ++i) e += double(x[i]) * x[i];
    return e / n;
}

}  // namespace

TEST(IlbcFrame, PacksAndUnpacksEveryParameter) {
    std::mt19937 rng(7);
    for (int i = 0; i < 500; ++i) {
        const FrameParams p = RandomParams(rng);
        uint8_t bytes[kFrameBytes];
        PackFrame(p, bytes);
        EXPECT_EQ(bytes[kFrameBytes - 1] & 1, 0) << "empty-frame flag set";
        FrameParams q;
        ASSERT_EQ(UnpackFrame(bytes, q), FrameStatus::Ok);
        ASSERT_TRUE(SameParams(p, q)) << i;
    }
}

TEST(IlbcFrame, MostImportantBitsComeFirst) {
    // The first class holds the LSF indices whole (6, 7, 7 bits), then the start sub-frame.
    FrameParams p;
    p.lsf = {0x2a, 0x55, 0x33};
    p.start = 3;
    uint8_t bytes[kFrameBytes];
    PackFrame(p, bytes);
    // 101010 1010101 0110011 11 0 000000 -> 10101010 10101011 00111100
    EXPECT_EQ(bytes[0], 0xaa);
    EXPECT_EQ(bytes[1], 0xab);
    // The high half, 0011, ends the third LSF index and the next 11 is start. The closing 00
    // relies on the fields left unset being zero by default.
    EXPECT_EQ(bytes[2], 0x3c);
}

TEST(IlbcFrame, FlagsEmptyAndOutOfRangeFrames) {
    std::mt19937 rng(11);
    FrameParams p = RandomParams(rng);
    uint8_t bytes[kFrameBytes];
    PackFrame(p, bytes);
    FrameParams q;

    uint8_t flagged[kFrameBytes];
    std::copy(bytes, bytes + kFrameBytes, flagged);
    flagged[kFrameBytes - 1] |= 1;
    EXPECT_EQ(UnpackFrame(flagged, q), FrameStatus::Empty);

    struct Case {
        const char* what;
        void (*spoil)(FrameParams&);
    } cases[] = {
        {"start 0", [](FrameParams& f) { f.start = 0; }},
        {"extra codebook 126", [](FrameParams& f) { f.extraCbIndex[0] = 126; }},
        {"extra codebook 127 in stage 3", [](FrameParams& f) { f.extraCbIndex[2] = 127; }},
    };
    // Each case spoils a fresh copy of a valid set, so the one bad field alone must cause the
    // rejection.
    for (const Case& c : cases) {
        FrameParams bad = p;
        c.spoil(bad);
        PackFrame(bad, bytes);
        EXPECT_EQ(UnpackFrame(bytes, q), FrameStatus::Invalid) << c.what;
    }
}

TEST(IlbcCodec, SameInputGivesSameFramesAndSamples) {
    const auto pcm = Voiced(50);
    const auto a = Encode(pcm), b = Encode(pcm);
    EXPECT_EQ(a, b);
    // The two decoders take turns on the same frames, so state shared between instances would show
    // up as a difference.
    IlbcDecoder d1, d2;
    for (size_t f = 0; f * kFrameBytes < a.size(); ++f) {
        short x[kFrameSamples], y[kFrameSamples];
        d1.Decode(x, &a[f * kFrameBytes], 1);
        d2.Decode(y, &a[f * kFrameBytes], 1);
        ASSERT_TRUE(std::equal(x, x + kFrameSamples, y)) << f;
    }
}

TEST(IlbcCodec, LostFramesAreBoundedAndFadeOut) {
    const auto frames = Encode(Voiced(60, 12000.0));
    for (int run : {1, 3, 10}) {
        SpeechDecoder dec(true);
        std::vector<float> out(kFrameSamples);
        double speechEnergy = 0;
        for (int f = 0; f < 40; ++f) {
            dec.Decode(out.data(), &frames[size_t(f) * kFrameBytes], 1);
            // The reference is the loudest of the last ten frames before the loss, since the level
            // of the signal varies.
            if (f >= 30) speechEnergy = std::max(speechEnergy, Energy(out.data(), kFrameSamples));
        }
        std::vector<double> lost;
        for (int f = 0; f < run; ++f) {
            // Mode 0 with no data reports a lost frame; mode 1 decodes the bytes given.
            dec.Decode(out.data(), nullptr, 0);
            for (float v : out) {
                ASSERT_TRUE(std::isfinite(v)) << run;
                ASSERT_LT(std::fabs(v), 32768.0f) << run;
            }
            lost.push_back(Energy(out.data(), kFrameSamples));
            EXPECT_LT(lost.back(), 4.0 * speechEnergy) << "run " << run << " frame " << f;
        }
        if (run >= 3) {
            // A run of one has the same first and last frame, so there is no fade to compare.
            EXPECT_LT(lost.back(), lost.front()) << run;
        }
        if (run == 10) {
            EXPECT_LT(lost.back(), 1e-3 * speechEnergy);  // silent by the end of a long loss
        }
        // Decoding goes on normally afterwards.
        for (int f = 40; f < 60; ++f) {
            // The stream resumes at frame 40 whatever the run length: the concealed frames are
            // inserted, not substituted for coded ones.
            dec.Decode(out.data(), &frames[size_t(f) * kFrameBytes], 1);
            for (float v : out) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 65536.0f) << run;
        }
        // By frame 59 the input level is still about 0.87 of its peak, so a decoder that stayed
        // muted would fail this.
        EXPECT_GT(Energy(out.data(), kFrameSamples), 0.05 * speechEnergy) << run;
    }
}

TEST(IlbcCodec, FlaggedOrBrokenFrameIsConcealedLikeALoss) {
    const auto frames = Encode(Voiced(20));
    SpeechDecoder a(true), b(true);
    std::vector<float> x(kFrameSamples), y(kFrameSamples);
    // Concealment depends on past frames, so both decoders need the same 19-frame history before
    // their outputs can match exactly.
    for (int f = 0; f < 19; ++f) {
        a.Decode(x.data(), &frames[size_t(f) * kFrameBytes], 1);
        b.Decode(y.data(), &frames[size_t(f) * kFrameBytes], 1);
    }
    uint8_t broken[kFrameBytes];
    std::copy(&frames[19 * kFrameBytes], &frames[19 * kFrameBytes] + kFrameBytes, broken);
    broken[kFrameBytes - 1] |= 1;
    a.Decode(x.data(), broken, 1);
    b.Decode(y.data(), nullptr, 0);
    EXPECT_EQ(x, y);
}

TEST(IlbcCodec, ArbitraryBytesDecodeToBoundedSamples) {
    std::mt19937 rng(3);
    // One decoder takes all the frames, so a NaN that entered its memory would carry into later
    // output.
    SpeechDecoder dec(true);
    std::vector<float> out(kFrameSamples);
    for (int f = 0; f < 2000; ++f) {
        uint8_t bytes[kFrameBytes];
        for (auto& b : bytes) b = uint8_t(rng());
        dec.Decode(out.data(), bytes, 1);
        for (float v : out) ASSERT_TRUE(std::isfinite(v)) << f;
    }
}

TEST(IlbcGlue, ConvertsWithoutScalingAndClampsTowardZero) {
    // A full-scale 500 Hz square wave: its decoded form overshoots 16 bits.
    std::vector<short> pcm(30 * kFrameSamples);
    for (size_t n = 0; n < pcm.size(); ++n) pcm[n] = (n / 8) % 2 ? 32767 : -32768;
    IlbcEncoder glueEnc;
    SpeechEncoder coreEnc;
    IlbcDecoder glueDec;
    SpeechDecoder coreDec(true);
    bool clamped = false;
    for (size_t f = 0; f < 30; ++f) {
        uint8_t g[kFrameBytes], c[kFrameBytes];
        glueEnc.Encode(&pcm[f * kFrameSamples], g);
        std::vector<float> in(pcm.begin() + long(f * kFrameSamples),
                              pcm.begin() + long((f + 1) * kFrameSamples));
        // The core gets the same samples as unscaled floats; identical bytes show that the glue
        // applies no gain of its own.
        coreEnc.Encode(in.data(), c);
        ASSERT_TRUE(std::equal(g, g + kFrameBytes, c)) << f;

        short out[kFrameSamples];
        std::vector<float> ref(kFrameSamples);
        EXPECT_EQ(glueDec.Decode(out, g, 1), kFrameSamples);
        coreDec.Decode(ref.data(), c, 1);
        for (int i = 0; i < kFrameSamples; ++i) {
            const float r = ref[i];
            // The limits are tested before truncation, which drops the fraction: 12.9 gives 12 and
            // -12.9 gives -12, where rounding would give 13 and -13.
            const int want = r >= 32767.0f ? 32767 : r <= -32768.0f ? -32768 : int(std::trunc(r));
            ASSERT_EQ(out[i], want) << f << "/" << i;
            clamped = clamped || std::fabs(r) > 32767.0f;
        }
    }
    // Without an overshoot the limits above would go unexercised and the test would pass without
    // proving them.
    EXPECT_TRUE(clamped) << "the test signal never overshot; make it louder";
}
