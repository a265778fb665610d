// The video source's send decision with a fake coder and a manual clock: the gates, the bandwidth and
// queue limits, the pacing, skipped seconds, the quantizer steps, the stamp and the preview; and the
// packetizer's packets.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "VideoFakes.h"
#include "msg/MessageRegistry.h"
#include "msg/MessageThread.h"
#include "sys/Clock.h"
#include "sys/Sync.h"
#include "video/FrameEventWindow.h"
#include "video/VideoCapDealer.h"
#include "video/VideoFormats.h"
#include "video/VideoFrameHeader.h"
#include "video/VideoSource.h"

namespace {

using namespace videotest;
using video::CVideoSource;

// At this size an RGB24 frame takes 64 x 32 x 3 = 6144 bytes and an I420 one 3072, so a frame of
// one format fails the length check of the other.
constexpr int kWidth = 64, kHeight = 32;

// Each test feeds frames straight into a CVideoSource and counts the packets in the sink. Time
// moves only when Feed advances the manual clock, so the pacing results do not depend on the
// machine's speed. The source points at the fixture's sink and clock and must be destroyed before
// the fixture, as the tests' local sources are.
class VideoSourceGates : public ::testing::Test {
protected:
    // Builds a source that is ready to send. It also refills frame_ with zeros in the length of
    // the requested format, so a second Make in one test changes what Feed delivers to every
    // source after it.
    std::unique_ptr<CVideoSource> Make(int frameRate = 30, uint32_t fourcc = plat::kFourCcRgb24,
                                       int quality = 10) {
        VideoSourceSettings settings{0, kWidth, kHeight, quality, frameRate, 3, fourcc};
        video::VideoSourceLinks links;
        links.makeDevice = [](int) { return std::make_unique<HandCamera>(); };
        links.clock = &clock_;
        links.coders = FakeCoders(calls_);
        // Both load figures are read through the fixture when the source asks, so a test can
        // change sendKbps_ or queued_ after Make and the source sees the new value.
        links.tcpSendKbps = [this] { return sendKbps_; };
        links.maxFlux = 100;
        links.queueBytes = [this] { return queued_; };
        // A fixed time keeps the drawn stamp the same on every run. tm_mon counts from 0, so 11 is
        // December.
        links.localTime = [] {
            std::tm t{};
            t.tm_mon = 11;
            t.tm_mday = 18;
            t.tm_hour = 1;
            t.tm_min = 7;
            return t;
        };
        auto source = std::make_unique<CVideoSource>(&sink_, settings, links);
        // Without this call the tests could not count on packets, since the off switch is one of
        // the gates that withhold frames.
        source->SetSendOff(false);
        frame_.assign(plat::CaptureFrameBytes(fourcc, kWidth, kHeight), 0);
        return source;
    }
    // Feeds n frames, stepMs apart on the clock; returns how many packets came out.
    size_t Feed(CVideoSource& source, int n, uint32_t stepMs) {
        const size_t before = sink_.Count();
        // The clock moves before each frame, so the first one arrives stepMs after the call and
        // not at once. A step of 0 delivers all n frames at the same instant. OnFrame is called
        // directly, past the HandCamera, and its packet is already in the sink when it returns.
        for (int i = 0; i < n; ++i) {
            clock_.Advance(stepMs);
            source.OnFrame(frame_.data(), frame_.size());
        }
        return sink_.Count() - before;
    }

    plat::ManualClock clock_{1000};
    std::shared_ptr<CoderCalls> calls_ = std::make_shared<CoderCalls>();
    PacketSink sink_;
    double sendKbps_ = 0;
    uint32_t queued_ = 0;
    // The picture that Feed hands over. Tests change its length to provoke a refusal, and read it
    // back to see what the source drew into it.
    std::vector<uint8_t> frame_;
};

TEST_F(VideoSourceGates, EachSwitchStopsSendingOnItsOwn) {
    auto source = Make();
    EXPECT_EQ(Feed(*source, 3, 200), 3u);
    struct Case {
        const char* name;
        void (CVideoSource::*set)(bool);
    };
    // The switches go through member pointers so that one loop covers all three. Each is set back
    // before the next is tried, and the three packets that follow show that sending resumes
    // without a restart.
    for (Case c : {Case{"off", &CVideoSource::SetSendOff}, Case{"paused", &CVideoSource::SetSendPaused},
                   Case{"file", &CVideoSource::SetFileSourceActive}}) {
        ((*source).*c.set)(true);
        EXPECT_EQ(Feed(*source, 3, 200), 0u) << c.name;
        ((*source).*c.set)(false);
        EXPECT_EQ(Feed(*source, 3, 200), 3u) << c.name;
    }
    // A frame of the wrong length is never coded.
    frame_.pop_back();
    EXPECT_EQ(Feed(*source, 2, 200), 0u);
}

TEST_F(VideoSourceGates, BandwidthAndQueueLimits) {
    struct Case {
        double kbps;
        uint32_t queued;
        size_t sent;  // of 10 frames
    } cases[] = {
        {0, 0, 10},     {100, 0, 10},   // at the limit: all
        {101, 0, 5},    {200, 0, 5},    // above it: every other frame
        {201, 0, 0},                    // above twice the limit: none
        {0, 10240, 10}, {0, 10241, 0},  // 2.5 x the first largest frame (4096)
    };
    for (const Case& c : cases) {
        // A new source per case keeps the alternation of dropped frames and the largest frame seen
        // from carrying over. The coder's 100-byte frames stay below the starting 4096, so the
        // queue limit remains 2.5 x 4096 = 10240 for all ten frames.
        auto source = Make();
        sendKbps_ = c.kbps;
        queued_ = c.queued;
        EXPECT_EQ(Feed(*source, 10, 200), c.sent) << c.kbps << " kbit/s, " << c.queued << " queued";
    }
}

TEST_F(VideoSourceGates, PacingCountsFramesInTenSecondWindows) {
    // Within a window the k-th frame passes once more than k x 1000 / rate ms have gone by. At 8
    // fps that is 125 ms per frame: in 10 ms steps the first passes at 130, and the eighth would
    // need more than 1000 ms, which 100 steps do not exceed. At 1 fps in 100 ms steps, frames pass
    // at 1100 and 2100 ms.
    struct Case {
        int rate;
        uint32_t stepMs;
        int frames;
        size_t sent;
    } cases[] = {
        {30, 10, 100, 100},  // 30 lets everything through
        {8, 10, 100, 7},     // passes after 130, 260, 380, 510, 630, 760, 880 ms
        {8, 50, 300,
         118},  // 15 s: 79 in the first window; the next starts at 10,050 ms and passes 39 by 15 s
        {1, 100, 25, 2},
    };
    for (const Case& c : cases) {
        auto source = Make(c.rate);
        EXPECT_EQ(Feed(*source, c.frames, c.stepMs), c.sent) << c.rate << " fps every " << c.stepMs << " ms";
    }
    // After 8 frames have passed, the ninth needs more than 1,125 ms since the window start.
    auto source = Make(8);
    // 1001 ms is just past 8 x 125, so the eight frames up to here may pass together, seven of
    // them with no time between. The comparison is strict: exactly 1125 ms still holds the ninth
    // back.
    EXPECT_EQ(Feed(*source, 1, 1001), 1u);
    EXPECT_EQ(Feed(*source, 7, 0), 7u);
    EXPECT_EQ(Feed(*source, 1, 124), 0u);  // 1,125 ms
    EXPECT_EQ(Feed(*source, 1, 1), 1u);    // 1,126 ms
}

TEST_F(VideoSourceGates, SkippedSecondsWithholdFramesAtTheFrameRate) {
    auto source = Make(8);
    // The skip is kept as a number of frames, 2 s x 8 fps = 16, and each offered frame takes one
    // off however much time has passed. The 500 ms steps are far wider than the 125 ms pace, so
    // pacing cannot be what withholds these frames.
    source->SkipSeconds(2);
    EXPECT_EQ(source->SkipCount(), 16);
    EXPECT_EQ(Feed(*source, 16, 500), 0u);
    EXPECT_EQ(source->SkipCount(), 0);
    EXPECT_EQ(Feed(*source, 1, 500), 1u);
}

TEST_F(VideoSourceGates, SettersKeepOrClampTheirValues) {
    auto source = Make(0);  // a configured rate of 0 counts as 1
    EXPECT_EQ(source->FrameRate(), 1);
    source->SetFrameRate(8);
    // Zero leaves the rate as it was, while a negative value is raised to 1. The key interval also
    // ignores 0, but the quality does not: there 0 becomes 1.
    source->SetFrameRate(0);
    EXPECT_EQ(source->FrameRate(), 8);
    source->SetFrameRate(-3);
    EXPECT_EQ(source->FrameRate(), 1);
    source->SetKeyInterval(0);
    EXPECT_EQ(source->KeyFactor(), 3);
    source->SetQuality(0);
    EXPECT_EQ(source->Quality(), 1);
    EXPECT_EQ(source->Packetizer().Quantizer(), 1);
    source->SetQuality(40);
    EXPECT_EQ(source->Quality(), 31);
    EXPECT_EQ(source->Packetizer().Quantizer(), 31);
}

TEST_F(VideoSourceGates, ReopenRebuildsCaptureAndCoderForTheNewSize) {
    auto source = Make();
    plat::ui::Hwnd preview = plat::ui::CreateDirectTarget();
    std::vector<plat::ui::LPARAM> sizes;
    plat::ui::SetHandler(preview, video::WM_VIDEOSIZE, [&](plat::ui::WPARAM, plat::ui::LPARAM l) {
        sizes.push_back(l);
        return 1;
    });
    // The answer must be 1, because a preview that answers 0 keeps the frame from the coder and
    // the count at the end would be 0.
    plat::ui::SetHandler(preview, video::WM_VIDEOFRAME, [](plat::ui::WPARAM, plat::ui::LPARAM) { return 1; });
    source->SetPreviewWindow(preview);
    source->StartCapture();
    ASSERT_EQ(source->Reopen(48, 16, plat::kFourCcI420), 0);
    // The width sits in the low 16 bits and the height above it. The single entry also shows that
    // setting the preview window and starting the capture announce no size of their own.
    EXPECT_EQ(sizes, (std::vector<plat::ui::LPARAM>{48 | 16 << 16}));
    EXPECT_EQ(source->Packetizer().Width(), 48);
    EXPECT_TRUE(source->IsOpen());
    // Frames of the old size no longer pass; those of the new one do.
    EXPECT_EQ(Feed(*source, 1, 200), 0u);
    frame_.assign(plat::CaptureFrameBytes(plat::kFourCcI420, 48, 16), 0);
    EXPECT_EQ(Feed(*source, 1, 200), 1u);
    source->Stop();
    plat::ui::DestroyTarget(preview);
}

// The step depends on the ratio of sent to dropped frames, so 20 to 2 gives 10 and 15 to 2 gives
// 7.5. With no drops at all the quantizer moves finer, and with only drops coarser, each held
// within 1 to 31.
TEST(FrameEventWindow, QuantizerStepsByTheShareOfDroppedFrames) {
    struct Case {
        int sent, dropped, q, expected;
    } cases[] = {
        {20, 2, 10, 9},   // ratio 10: finer
        {17, 2, 10, 10},  // 8.5: unchanged
        {15, 2, 10, 11},  // 7.5: coarser
        {7, 2, 10, 10},   // fewer than 10 events: unchanged
        {30, 0, 1, 1},    // never below 1
        {0, 12, 31, 31},  // never above 31
    };
    for (const Case& c : cases) {
        video::FrameEventWindow window;
        uint32_t tick = 5000;
        // Every event needs its own tick, since a second event at an equal tick is not stored and
        // the counts would fall short of the case.
        for (int i = 0; i < c.sent; ++i) window.Add(tick += 10, true);
        for (int i = 0; i < c.dropped; ++i) window.Add(tick += 10, false);
        EXPECT_EQ(window.Step(c.q), c.expected) << c.sent << " sent, " << c.dropped << " dropped";
    }
    // Equal ticks are stored once; entries older than 30 s go.
    video::FrameEventWindow window;
    window.Add(100, true);
    window.Add(100, false);
    EXPECT_EQ(window.Size(), 1u);
    // At 30100 the entry from 100 is exactly 30000 ms old and stays. One millisecond later it goes
    // while the new one comes in, so the size is 2 both times.
    window.Add(30100, true);
    EXPECT_EQ(window.Size(), 2u);
    window.Add(30101, true);
    EXPECT_EQ(window.Size(), 2u);
}

TEST_F(VideoSourceGates, QuantizerFollowsDropsWithinTwoOfTheQuality) {
    // Nothing dropped: one step finer every 11 sent frames, down to quality - 2.
    auto source = Make(30, plat::kFourCcRgb24, 10);
    EXPECT_EQ(Feed(*source, 10, 200), 10u);
    EXPECT_EQ(source->Packetizer().Quantizer(), 10);
    Feed(*source, 1, 200);
    EXPECT_EQ(source->Packetizer().Quantizer(), 9);
    // The second of these 22 steps' worth of frames, at 33 sent in all, would lead to 7, but the
    // quantizer stops at 10 - 2 = 8.
    Feed(*source, 22, 200);
    EXPECT_EQ(source->Packetizer().Quantizer(), 8);
    // Every other frame dropped for bandwidth: coarser, up to quality + 2.
    sendKbps_ = 150;
    Feed(*source, 200, 100);
    EXPECT_EQ(source->Packetizer().Quantizer(), 12);
    std::lock_guard hold(calls_->lock);
    for (int q : calls_->quantizers) EXPECT_TRUE(q >= 8 && q <= 12) << q;
}

TEST_F(VideoSourceGates, TheStampIsDrawnOnRgb24PicturesOnly) {
    auto source = Make();
    source->SetTimeStamp(true);
    Feed(*source, 1, 200);
    // The source draws into the caller's buffer, so frame_ shows the stamp after Feed. A bottom-up
    // picture stores its lowest row first, which puts the 20 stamped rows in the first 64 x 20 x 3
    // = 3840 bytes.
    const size_t stripBytes = size_t{kWidth} * 20 * 3;
    size_t white = 0;
    for (size_t i = 0; i < frame_.size(); ++i) {
        if (frame_[i] == 0xFF) {
            ++white;
            EXPECT_LT(i, stripBytes);  // the bottom 20 rows of the bottom-up picture
        }
    }
    EXPECT_GT(white, 100u);

    // Make has zeroed frame_ again, so the white left by the first source is gone and a non-zero
    // byte could come only from a stamp on the I420 picture.
    auto i420 = Make(30, plat::kFourCcI420);
    i420->SetTimeStamp(true);
    Feed(*i420, 1, 200);
    for (uint8_t b : frame_) ASSERT_EQ(b, 0);
}

TEST_F(VideoSourceGates, APreviewAnswering0KeepsTheFrameFromTheCoder) {
    auto source = Make();
    plat::ui::Hwnd preview = plat::ui::CreateDirectTarget();
    plat::ui::LRESULT answer = 0;
    std::vector<std::pair<uint32_t, int>> seen;
    // The handler returns answer by reference, so the test can switch from refusing to accepting
    // between two frames. Both frames are seen, whatever the answer. Width and height are packed
    // into one number, 64032 here.
    plat::ui::SetHandler(preview, video::WM_VIDEOFRAME, [&](plat::ui::WPARAM w, plat::ui::LPARAM l) {
        const auto* picture = reinterpret_cast<const video::VideoPicture*>(l);
        seen.emplace_back(static_cast<uint32_t>(w), picture->width * 1000 + picture->height);
        return answer;
    });
    source->SetPreviewWindow(preview);
    EXPECT_EQ(Feed(*source, 1, 200), 0u);
    answer = 1;
    EXPECT_EQ(Feed(*source, 1, 200), 1u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, 0x80000003u);
    EXPECT_EQ(seen[0].second, kWidth * 1000 + kHeight);
    plat::ui::DestroyTarget(preview);
}

TEST_F(VideoSourceGates, APreviewThatDoesNotAnswerInTimeNeverSeesTheFrame) {
    // The preview's thread is busy past the 200 ms limit: the frame goes on to the coder, and the
    // withdrawn message never reaches the window with the (by then reused) buffer.
    auto source = Make();
    plat::ui::MessageThread window;
    window.Start("test-preview");
    plat::ui::Hwnd preview = window.CreateTarget();
    std::atomic<int> frames{0};
    plat::ui::SetHandler(preview, video::WM_VIDEOFRAME, [&](plat::ui::WPARAM, plat::ui::LPARAM) {
        ++frames;
        // An answer of 0 would withhold the frame, so the packet counted below proves that the
        // source went on without an answer.
        return 0;
    });
    plat::Event busy(true, false), release(true, false);
    plat::ui::SetHandler(preview, plat::ui::WM_USER, [&](plat::ui::WPARAM, plat::ui::LPARAM) {
        busy.Set();
        release.Wait(5000);
        return 0;
    });
    // The window thread is parked inside this handler before the preview is attached. Waiting for
    // busy rules out that the thread is still idle and could answer the frame in time.
    plat::ui::PostMessage(preview, plat::ui::WM_USER, 0, 0);
    ASSERT_TRUE(busy.Wait(5000));
    source->SetPreviewWindow(preview);
    EXPECT_EQ(Feed(*source, 1, 200), 1u);
    plat::Event drained(true, false);
    plat::ui::SetHandler(preview, plat::ui::WM_USER + 1, [&](plat::ui::WPARAM, plat::ui::LPARAM) {
        drained.Set();
        return 0;
    });
    plat::ui::PostMessage(preview, plat::ui::WM_USER + 1, 0, 0);
    release.Set();
    ASSERT_TRUE(drained.Wait(5000));  // everything queued before the marker has run
    EXPECT_EQ(frames.load(), 0);
    // The handlers refer to locals declared after the window thread object, which are destroyed
    // before it. The target and the thread are therefore ended here, while those locals still
    // exist.
    plat::ui::DestroyTarget(preview);
    window.Stop();
}

TEST(VideoPacketizer, PacketsCarryTheHeaderAndOversizedFramesForceAKeyFrame) {
    auto calls = std::make_shared<CoderCalls>();
    PacketSink sink;
    video::VideoPacketizer packetizer(&sink, FakeCoders(calls));
    ASSERT_EQ(packetizer.Reset(176, 144, 10, 3, video::kCspRgb24), 0);
    // A side above 2000 is refused, and a refused Reset leaves the earlier 176 x 144 set-up in
    // use.
    EXPECT_EQ(packetizer.Reset(2001, 144, 10, 3, video::kCspRgb24), -1);
    EXPECT_EQ(packetizer.Reset(176, 2001, 10, 3, video::kCspRgb24), -1);
    EXPECT_EQ(packetizer.Width(), 176);
    std::vector<uint8_t> picture(176 * 144 * 3, 7);

    calls->codedLength = 100;
    EXPECT_EQ(packetizer.Encode(picture.data()), 122);
    // The header adds 22 bytes, so 100 coded bytes give a packet of 122 and the largest accepted
    // frame, 31942, gives 31964. One byte more sends nothing and returns 0, and the next frame is
    // then requested with intra 1 instead of -1. The refused length does not count as the largest
    // frame.
    calls->codedLength = 31943;
    EXPECT_EQ(packetizer.Encode(picture.data()), 0);
    calls->codedLength = 31942;
    EXPECT_EQ(packetizer.Encode(picture.data()), 31964);
    EXPECT_EQ(calls->intraIn, (std::vector<int>{-1, -1, 1}));
    EXPECT_EQ(packetizer.LargestFrame(), 31942u);

    ASSERT_EQ(sink.packets.size(), 2u);
    const auto& first = sink.packets[0];
    auto header = video::VideoFrameHeader::Parse(first.data(), first.size());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 176u);
    EXPECT_EQ(header->height, 144u);
    EXPECT_EQ(header->length, 100u);
    EXPECT_EQ(header->totalLength | header->offset | header->lastChunk, 0u);
    EXPECT_EQ(header->keyFrame, 0);
    // Five 32-bit fields fill bytes 0 to 19, so the key frame flag is byte 20 and the last chunk
    // flag byte 21.
    EXPECT_EQ(sink.packets[1][20], 1);  // the forced key frame

    // The packetizer turns 0 into 8, unlike the source's SetQuality, which turns it into 1. Values
    // above 31 end at 31 in both.
    packetizer.SetQuantizer(0);
    EXPECT_EQ(packetizer.Quantizer(), 8);
    packetizer.SetQuantizer(32);
    EXPECT_EQ(packetizer.Quantizer(), 31);
}

TEST(VideoFrameHeader, ParseRefusesShortPacketsAndLengthsPastTheEnd) {
    video::VideoFrameHeader h;
    h.width = 320;
    h.height = 240;
    h.length = 5;
    h.totalLength = 0x01020304;
    h.offset = 0x0A0B0C0D;
    h.keyFrame = 1;
    h.lastChunk = 1;
    // 22 header bytes and the 5 announced ones. At 26 bytes the payload is one short, and at 21
    // even the header is incomplete.
    std::vector<uint8_t> packet(27);
    h.Write(packet.data());
    EXPECT_EQ(packet[0], 0x40);
    EXPECT_EQ(packet[1], 0x01);
    EXPECT_EQ(packet[12], 0x04);
    auto back = video::VideoFrameHeader::Parse(packet.data(), packet.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->offset, 0x0A0B0C0Du);
    EXPECT_EQ(back->lastChunk, 1);
    EXPECT_FALSE(video::VideoFrameHeader::Parse(packet.data(), 26));
    EXPECT_FALSE(video::VideoFrameHeader::Parse(packet.data(), 21));
    packet[8] = 0xFF;
    packet[11] = 0xFF;  // a length near 4 GiB must not wrap the check
    EXPECT_FALSE(video::VideoFrameHeader::Parse(packet.data(), packet.size()));
}

}  // namespace
