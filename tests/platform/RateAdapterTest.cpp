// The resampler between a looping buffer at 11,025 Hz and a device that only runs at 48,000 Hz, both
// ways: a tone keeps its frequency and level, and the buffer's segment notifications keep their cadence
// (one per 320 buffer frames, that is per 1,393.2 device frames) counted against the device's frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/CursorRing.h"
#include "audio/RateAdapter.h"
#include "sys/Sync.h"

namespace {

using plat::audio::CursorRing;
using plat::audio::RateAdapter;

constexpr int kRingRate = 11025;
constexpr int kDeviceRate = 48000;
constexpr uint32_t kSegmentFrames = 320;  // 29.02 ms
constexpr uint32_t kSegments = 4;
constexpr uint32_t kCallbackFrames = 696;  // 14.5 ms at the device's rate
constexpr int kCallbacks = 414;            // 6 s of device time
// A whole number of periods in the ring (116 in 1,280 frames), so that the looped ring is one steady tone.
constexpr double kTone = 116.0 * kRingRate / (kSegments * kSegmentFrames);  // 999.1 Hz
constexpr double kAmplitude = 8000;

std::vector<int16_t> Tone(uint32_t frames, int rate, long start = 0) {
    std::vector<int16_t> s(frames);
    for (uint32_t i = 0; i < frames; ++i)
        s[i] = static_cast<int16_t>(
            std::lround(kAmplitude * std::sin(2 * M_PI * kTone * double(start + i) / rate)));
    return s;
}

struct Measured {
    double hz;
    double rms;
};

// Frequency from the upward zero crossings (interpolated) and the RMS level of a settled stretch.
Measured Measure(const std::vector<int16_t>& s, int rate) {
    std::vector<double> ups;
    double sum = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        sum += double(s[i]) * s[i];
        if (s[i - 1] < 0 && s[i] >= 0) ups.push_back(double(i - 1) + double(-s[i - 1]) / (s[i] - s[i - 1]));
    }
    if (ups.size() < 2) return {0, 0};
    return {double(ups.size() - 1) * rate / (ups.back() - ups.front()),
            std::sqrt(sum / double(s.size() - 1))};
}

struct Direction {
    const char* name;
    bool capturing;
};

class RateAdapterTest : public ::testing::TestWithParam<Direction> {};

TEST_P(RateAdapterTest, AToneKeepsItsFrequencyAndLevelAndSegmentsKeepTheirCadence) {
    const bool capturing = GetParam().capturing;
    RateAdapter adapter(1, kRingRate, kDeviceRate, capturing);
    ASSERT_TRUE(adapter.Ok());
    CursorRing ring(kSegments * kSegmentFrames * 2);
    std::vector<uint32_t> positions;
    for (uint32_t i = 1; i <= kSegments; ++i) positions.push_back(i * kSegmentFrames * 2 - 1);
    plat::Event event(false, false);
    ring.SetNotifications(positions, &event);
    if (!capturing) {
        const std::vector<int16_t> tone = Tone(kSegments * kSegmentFrames, kRingRate);
        ASSERT_TRUE(
            ring.WriteAt(0, reinterpret_cast<const uint8_t*>(tone.data()), uint32_t(tone.size() * 2)));
    }

    std::vector<int16_t> out;  // what came out at the far rate
    std::vector<int> notifiedAt;
    uint32_t segment = 0;
    std::vector<int16_t> block(kCallbackFrames);
    for (int c = 0; c < kCallbacks; ++c) {
        if (capturing) {
            const std::vector<int16_t> in = Tone(kCallbackFrames, kDeviceRate, long(c) * kCallbackFrames);
            adapter.Capture(ring, in.data(), kCallbackFrames);
        } else {
            adapter.Play(ring, block.data(), kCallbackFrames);
            out.insert(out.end(), block.begin(), block.end());
        }
        if (event.Wait(0)) {
            notifiedAt.push_back(c);
            if (capturing) {  // the segment just passed is complete
                std::vector<int16_t> seg(kSegmentFrames);
                ASSERT_TRUE(ring.ReadAt(segment * kSegmentFrames * 2, reinterpret_cast<uint8_t*>(seg.data()),
                                        kSegmentFrames * 2));
                out.insert(out.end(), seg.begin(), seg.end());
                segment = (segment + 1) % kSegments;
            }
        }
    }

    // The buffer moved at its own rate: 6 s of device frames are 206.7 segments, each one signalled
    // by the callback in which it passed (a callback is 0.4996 of a segment, so at most one per callback).
    const double segments = double(kCallbacks) * kCallbackFrames * kRingRate / kDeviceRate / kSegmentFrames;
    EXPECT_NEAR(double(notifiedAt.size()), segments, 1.0);
    for (size_t i = 1; i < notifiedAt.size(); ++i) {
        const int gap = notifiedAt[i] - notifiedAt[i - 1];
        EXPECT_TRUE(gap == 2 || gap == 3 || gap == 1) << "segment " << i << " after " << gap << " callbacks";
    }
    int twos = 0;
    for (size_t i = 1; i < notifiedAt.size(); ++i) twos += notifiedAt[i] - notifiedAt[i - 1] == 2;
    EXPECT_GE(twos, int(notifiedAt.size()) - 4);

    // Past the filter's start, the tone is the tone.
    const int rate = capturing ? kRingRate : kDeviceRate;
    ASSERT_GT(out.size(), size_t(rate));
    const std::vector<int16_t> settled(out.begin() + rate / 10, out.end());
    const Measured m = Measure(settled, rate);
    EXPECT_NEAR(m.hz, kTone, kTone * 0.002);
    EXPECT_NEAR(m.rms, kAmplitude / std::sqrt(2.0), kAmplitude / std::sqrt(2.0) * 0.05);
}

INSTANTIATE_TEST_SUITE_P(BothWays, RateAdapterTest,
                         ::testing::Values(Direction{"Playing", false}, Direction{"Capturing", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RateAdapter, SilenceInIsSilenceOut) {
    RateAdapter adapter(1, kRingRate, kDeviceRate, true);
    ASSERT_TRUE(adapter.Ok());
    CursorRing ring(640);
    std::vector<uint8_t> ones(640, 0x11);
    ASSERT_TRUE(ring.WriteAt(0, ones.data(), 640));
    adapter.Capture(ring, nullptr, 1200);  // 275 frames: most of the ring
    std::vector<uint8_t> got(640);
    ASSERT_TRUE(ring.ReadAt(0, got.data(), 640));
    const uint32_t moved = ring.Cursor();
    EXPECT_GT(moved, 400u);
    for (uint32_t i = 0; i < moved; ++i) ASSERT_EQ(got[i], 0) << i;
}

}  // namespace
