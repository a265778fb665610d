// Capture: the frame pool, the dealer fed by a synthetic camera (newest frame wins, pacing, Stop during a
// handler), the capture object's states and format records, the virtual camera's pattern and counter,
// and the V4L2 size list.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "VideoFakes.h"
#include "base/ByteOrder.h"
#include "support/WaitUntil.h"
#include "sys/Clock.h"
#include "sys/Sync.h"
#include "video/FramePool.h"
#include "video/V4l2Camera.h"
#include "video/VideoCap.h"
#include "video/VideoCapDealer.h"
#include "video/VirtualCamera.h"

namespace {

using namespace std::chrono_literals;
using namespace videotest;

TEST(FramePool, ReusesBuffersBySizeAndKeepsAtMost32Idle) {
    video::FramePool pool;
    uint8_t* a = pool.Get(100);
    pool.GiveBack(a);
    EXPECT_EQ(pool.Get(100), a);  // reused
    uint8_t* b = pool.Get(200);
    EXPECT_NE(b, a);
    int unknown = 0;
    pool.GiveBack(reinterpret_cast<uint8_t*>(&unknown));  // ignored
    // The two are the second loan of a, and b; the address that was never lent must not change the
    // count.
    EXPECT_EQ(pool.LentCount(), 2u);
    std::vector<uint8_t*> many;
    for (int i = 0; i < 40; ++i) many.push_back(pool.Get(300));
    for (uint8_t* p : many) pool.GiveBack(p);
    // Giving back does not trim, so all 40 stay idle, more than the limit in the test's name.
    EXPECT_EQ(pool.FreeCount(), 40u);
    pool.Get(400);  // trims the idle list after lending
    EXPECT_LE(pool.FreeCount(), 39u);
    // Trimming may be gradual: if each Get dropped a single buffer, the eleven calls since the 40
    // would leave 29. The sizes all differ, so none of these calls can reuse the buffer of
    // another.
    for (int i = 0; i < 10; ++i) pool.Get(500 + i);
    EXPECT_LE(pool.FreeCount(), video::FramePool::kMaxFree);
}

TEST(VideoCapDealer, ABusyHandlerGetsOnlyTheNewestFrame) {
    // release is set once but waited on in both handler calls, for frames 1 and 4, so it must be
    // an event that stays set; otherwise the second call would block for good.
    plat::Event entered(true, false), release(true, false);
    std::mutex lock;
    std::vector<uint8_t> seen;
    video::VideoCapDealer dealer([&](const uint8_t* frame, size_t) {
        {
            std::lock_guard hold(lock);
            seen.push_back(frame[0]);
        }
        entered.Set();
        release.Wait();
    });
    uint8_t frame[16] = {1};
    dealer.Push(frame, sizeof frame);
    // The handler must already hold frame 1 before more are pushed, or frame 1 itself could be
    // replaced by a newer one and the expected {1, 4} would not hold.
    ASSERT_TRUE(entered.Wait(5000));
    // Three frames queue while the handler is busy: two go back to the pool unseen.
    for (uint8_t n : {2, 3, 4}) {
        frame[0] = n;
        dealer.Push(frame, sizeof frame);
    }
    release.Set();
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard hold(lock);
        return seen.size() == 2;
    }));
    // Stop comes before the pool is checked: the second entry in seen is written while the handler
    // still runs, when its buffer may still be lent.
    dealer.Stop();
    EXPECT_EQ(seen, (std::vector<uint8_t>{1, 4}));
    EXPECT_EQ(dealer.Pool().LentCount(), 0u);
    EXPECT_GE(dealer.Pool().FreeCount(), 1u);
}

TEST(VideoCapDealer, PacingLetsTheRateThroughInTenSecondWindows) {
    // The rule shared by the dealer and the video source.
    struct Case {
        int rate;
        uint32_t stepMs;
        int frames;
        int passed;
    } cases[] = {
        {30, 33, 300, 300},  // 30 means no limit
        {15, 33, 300, 148},  // 9,900 ms: the n-th passes after n x 66 ms
        {15, 33, 400, 196},  // 149 in the first window, then a new one from 10,032 ms
        {0, 100, 30, 2},     // a rate of 0 or less counts as 1
        {-5, 100, 30, 2},
    };
    // The counts follow from time x rate, rounded down. At 15 fps, 9,900 ms gives 148.5, so 148.
    // With 400 frames the second window runs from 10,032 to 13,200 ms: 3,168 ms gives 47.5, so 47
    // more after the first 149, 196 in all. At 1 fps the last frame comes at exactly 3,000 ms,
    // which is not yet past the third one's due time, so only 2 pass.
    for (const Case& c : cases) {
        // start and passed are the window's state and must outlive the inner loop: PaceFrame gets
        // the same two variables for each frame and moves them on when a new window begins.
        uint32_t start = 1000, now = 1000;
        int passed = 0, count = 0;
        for (int i = 0; i < c.frames; ++i) count += video::PaceFrame(now += c.stepMs, start, passed, c.rate);
        EXPECT_EQ(count, c.passed) << c.rate << " fps";
    }
}

}  // namespace

namespace {

// Builds capture objects over a hand-fed camera. The factory gives the camera away but keeps a
// plain pointer in camera_, so a test can feed frames from outside. That pointer refers to the
// camera made last and must not be used once its owner has destroyed it.
class VideoCapFixture : public ::testing::Test {
protected:
    std::unique_ptr<video::CVideoCap> Make(bool openable = true) {
        return std::make_unique<video::CVideoCap>(0, 32, 16, plat::kFourCcRgb24, [this, openable](int) {
            auto camera = std::make_unique<HandCamera>();
            camera->openable = openable;
            camera->sizes = sizes_;
            camera_ = camera.get();
            return camera;
        });
    }
    HandCamera* camera_ = nullptr;
    // Copied into the camera when the factory runs, so a test has to fill it before calling Make.
    std::vector<plat::CaptureSize> sizes_;
};

TEST_F(VideoCapFixture, RunAndStopFollowTheirStates) {
    auto closed = Make(false);
    EXPECT_FALSE(closed->IsOpen());
    EXPECT_EQ(closed->Run(), -1);

    auto cap = Make();
    ASSERT_TRUE(cap->IsOpen());
    EXPECT_FALSE(cap->HasDvFormat());
    EXPECT_EQ(cap->Stop(), -1);
    std::atomic<int> frames{0};
    std::vector<int> order;
    // The first argument only identifies the hook, for Unhook later. This handler is hooked first
    // and so runs last, which is why it does the counting: once frames reaches 1, both handlers
    // have written to order and the test thread can read it.
    cap->Hook(&order, [&](const uint8_t*, size_t) { order.push_back(2), ++frames; });
    cap->Hook(&frames, [&](const uint8_t*, size_t) { order.push_back(1); });
    EXPECT_EQ(cap->Run(), 0);
    EXPECT_EQ(cap->Run(), -1);
    uint8_t frame[32 * 16 * 3] = {};
    camera_->Feed(frame, sizeof frame);
    ASSERT_TRUE(WaitUntil([&] { return frames == 1; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));  // added at the head
    EXPECT_EQ(cap->Stop(), 0);
    EXPECT_EQ(cap->Stop(), -1);
    cap->Unhook(&frames);
    EXPECT_EQ(cap->Run(), 0);
    camera_->Feed(frame, sizeof frame);
    ASSERT_TRUE(WaitUntil([&] { return frames == 2; }));
    // The trailing 2 is the second frame: with the &frames hook gone, only the handler that counts
    // is left, and it stayed hooked across Stop and Run.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
}

TEST_F(VideoCapFixture, StopDuringAHandlerWaitsForItToReturn) {
    auto cap = Make();
    plat::Event entered(true, false), release(true, false);
    std::atomic<bool> returned{false};
    std::atomic<int> calls{0};
    cap->Hook(this, [&](const uint8_t*, size_t) {
        ++calls;
        entered.Set();
        release.Wait();
        returned = true;
    });
    ASSERT_EQ(cap->Run(), 0);
    uint8_t frame[32 * 16 * 3] = {};
    camera_->Feed(frame, sizeof frame);
    ASSERT_TRUE(entered.Wait(5000));
    std::atomic<bool> stopped{false};
    // Stop needs a thread of its own, since it blocks until the handler returns and the handler
    // waits for release, which this test sets further down.
    std::thread stopper([&] {
        cap->Stop();
        stopped = true;
    });
    // Long enough for a Stop that does not wait to show itself by setting stopped.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(stopped.load());
    release.Set();
    stopper.join();
    EXPECT_TRUE(returned.load());
    // Nothing is delivered after Stop returned.
    cap->Dealer().Push(frame, sizeof frame);
    // Gives a wrong delivery time to happen; calls must stay at the one made before Stop.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(VideoCapFixture, FormatRecordsAreOrderedByTheirBytesAndKeptOnce) {
    auto none = Make();
    EXPECT_TRUE(none->GetFormats().empty());
    sizes_ = {{640, 480, 30}, {160, 120, 30}, {640, 480, 30}, {320, 240, 15}};
    auto cap = Make();
    const auto formats = cap->GetFormats();
    ASSERT_EQ(formats.size(), 3u);
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    // Each record starts with the 16-byte subtype GUID, whose first and last bytes are checked,
    // and has a BITMAPINFOHEADER at offset 32. In that header the width is at 4, the height at 8,
    // the bit count at 14 and the image size at 20. For 160 x 120 the image size is 160 x 120 x 3
    // = 57,600; these widths need no row padding.
    for (const auto& r : formats) {
        EXPECT_EQ(r[0], 0x7d);  // the RGB24 subtype
        EXPECT_EQ(r[15], 0x70);
        const uint8_t* bih = r.data() + 32;
        EXPECT_EQ(GetLE32(bih), 40u);
        EXPECT_EQ(GetLE16(bih + 14), 24);
        EXPECT_EQ(GetLE32(bih + 20), GetLE32(bih + 4) * GetLE32(bih + 8) * 3);
        sizes.emplace_back(GetLE32(bih + 4), GetLE32(bih + 8));
    }
    // Ordered by bytes: the width's low byte comes first (160 = 0xA0, 320 = 0x140 -> 0x40, 640 = 0x280 ->
    // 0x80).
    EXPECT_EQ(sizes, (std::vector<std::pair<uint32_t, uint32_t>>{{320, 240}, {640, 480}, {160, 120}}));
}

TEST(VirtualCamera, TheCounterReadsBackFromBothFormats) {
    // 321 x 241 shows that rows are packed without padding: its top row starts at 240 x 321 x 3 =
    // 231,120.
    for (auto [w, h] : {std::pair{160, 120}, {321, 241}, {640, 480}}) {
        std::vector<uint8_t> rgb(plat::CaptureFrameBytes(plat::kFourCcRgb24, w, h));
        plat::VirtualCamera::DrawFrame(plat::kFourCcRgb24, w, h, 0xA5C3, rgb.data());
        // Bottom-up: the top row is the last one in memory.
        const uint8_t* top = rgb.data() + static_cast<size_t>(h - 1) * w * 3;
        // The negative stride walks from the last row in memory back to the first, which is down
        // the picture.
        EXPECT_EQ(plat::ReadVirtualFrameCounter(top, w, h, 3, -static_cast<long>(w) * 3), 0xA5C3) << w;
        std::vector<uint8_t> yuv(plat::CaptureFrameBytes(plat::kFourCcI420, w, h));
        plat::VirtualCamera::DrawFrame(plat::kFourCcI420, w, h, 1234, yuv.data());
        // I420 begins with the brightness plane, top row first, one byte per pixel, so the counter
        // is read from that plane alone.
        EXPECT_EQ(plat::ReadVirtualFrameCounter(yuv.data(), w, h, 1, w), 1234) << w;
        // Read the wrong way up, the cells are not there.
        EXPECT_NE(plat::ReadVirtualFrameCounter(rgb.data(), w, h, 3, static_cast<long>(w) * 3), 0xA5C3);
    }
}

TEST(VirtualCamera, OpensSensibleSizesAndDeliversNumberedFrames) {
    plat::VirtualCamera camera;
    EXPECT_FALSE(camera.Open(plat::kFourCcRgb24, 8, 8));
    EXPECT_FALSE(camera.Open(plat::FourCc('M', 'J', 'P', 'G'), 320, 240));
    EXPECT_FALSE(camera.Start([](const uint8_t*, size_t) {}));  // not opened
    ASSERT_TRUE(camera.Open(plat::kFourCcI420, 160, 120));
    std::mutex lock;
    std::vector<int64_t> numbers;
    ASSERT_TRUE(camera.Start([&](const uint8_t* frame, size_t length) {
        ASSERT_EQ(length, plat::CaptureFrameBytes(plat::kFourCcI420, 160, 120));
        std::lock_guard hold(lock);
        numbers.push_back(plat::ReadVirtualFrameCounter(frame, 160, 120, 1, 160));
    }));
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard hold(lock);
        return numbers.size() >= 4;
    }));
    camera.Stop();
    // Taken only after Stop, so that a callback still waiting for this lock can finish instead of
    // holding Stop up.
    std::lock_guard hold(lock);
    // Numbers equal to their index mean that counting starts at 0 and no frame is lost, repeated
    // or unreadable.
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int64_t>(i));
}

TEST(V4l2Camera, FrameSizesBecomeOneSortedListAndAMissingNodeDoesNotOpen) {
    std::vector<v4l2_frmsizeenum> sizes(3);
    sizes[0].type = V4L2_FRMSIZE_TYPE_DISCRETE;
    sizes[0].discrete = {640, 480};
    sizes[1].type = V4L2_FRMSIZE_TYPE_DISCRETE;
    sizes[1].discrete = {160, 120};
    sizes[2].type = V4L2_FRMSIZE_TYPE_STEPWISE;
    // Widths 160 to 640 in steps of 32, heights 120 to 480 in steps of 8. 320 x 240 is 5 and 15
    // steps up, 352 x 288 is 6 and 21, so both fit.
    sizes[2].stepwise = {160, 640, 32, 120, 480, 8};  // 176 x 144 fits no 32-pixel step from 160
    const auto list = plat::SizesFromFrameSizes(sizes);
    std::vector<std::pair<int, int>> got;
    for (const auto& s : list) got.emplace_back(s.width, s.height);
    // The range adds only well-known sizes, not each step in it, and 160 x 120 and 640 x 480
    // appear once although the discrete entries and the range both offer them.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{160, 120}, {320, 240}, {352, 288}, {640, 480}}));

    plat::V4l2Camera missing("/nonexistent/video0");
    EXPECT_FALSE(missing.Open(plat::kFourCcRgb24, 320, 240));
    EXPECT_TRUE(missing.Sizes().empty());
    EXPECT_FALSE(missing.Start([](const uint8_t*, size_t) {}));
}

}  // namespace
