// Receive and decode: the channel's start/stop and arrival time, the worker following a size change with
// its two size messages, waiting for a key frame, skipping a backlog, dropping packets whose header does
// not fit or whose size the picture buffer cannot hold, and a window closing while the worker waits on it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "VideoFakes.h"
#include "msg/MessageThread.h"
#include "support/WaitUntil.h"
#include "video/VideoChannel.h"
#include "video/VideoFormats.h"
#include "video/VideoFrameHeader.h"
#include "video/VideoPacketizer.h"
#include "video/VirtualCamera.h"

namespace {

using namespace std::chrono_literals;
using videotest::PacketSink;

// Packets of the virtual camera's frames coded by our encoder.
std::vector<std::vector<uint8_t>> CodedPackets(int width, int height, int count, int keyFactor = 3) {
    PacketSink sink;
    video::VideoPacketizer packetizer(&sink);
    packetizer.Reset(width, height, 10, keyFactor, video::kCspRgb24);
    packetizer.SetQuantizer(4);
    std::vector<uint8_t> frame(plat::CaptureFrameBytes(plat::kFourCcRgb24, width, height));
    for (int n = 0; n < count; ++n) {
        plat::VirtualCamera::DrawFrame(plat::kFourCcRgb24, width, height, static_cast<uint32_t>(n),
                                       frame.data());
        packetizer.Encode(frame.data());
    }
    return sink.packets;
}

// A window on a worker thread's loop that records the size messages and reads each picture's counter.
class RecordingWindow {
public:
    RecordingWindow() {
        thread_.Start("test-window");
        handle_ = thread_.CreateTarget();
        plat::ui::SetHandler(handle_, video::WM_VIDEOSOURCESIZE,
                             [this](plat::ui::WPARAM w, plat::ui::LPARAM h) {
                                 Add("source " + std::to_string(w) + "x" + std::to_string(h));
                                 return 1;
                             });
        plat::ui::SetHandler(handle_, video::WM_VIDEOSIZE, [this](plat::ui::WPARAM, plat::ui::LPARAM l) {
            Add("size " + std::to_string(l & 0xFFFF) + "x" + std::to_string(l >> 16));
            return 1;
        });
        plat::ui::SetHandler(
            handle_, video::WM_VIDEOFRAME, [this](plat::ui::WPARAM format, plat::ui::LPARAM l) {
                const auto* p = reinterpret_cast<const video::VideoPicture*>(l);
                EXPECT_EQ(format, video::kFrameDisplay);
                EXPECT_EQ(p->bytes, static_cast<size_t>(p->width) * p->height * bytesPerPixel);
                const int64_t n = plat::ReadVirtualFrameCounter(p->pixels, p->width, p->height, bytesPerPixel,
                                                                p->width * bytesPerPixel);
                Add("frame " + std::to_string(p->width) + " " + std::to_string(n));
                return 1;
            });
    }
    ~RecordingWindow() {
        plat::ui::DestroyTarget(handle_);
        thread_.Stop();
    }
    plat::ui::Hwnd Handle() const { return handle_; }
    std::vector<std::string> Events() {
        std::lock_guard hold(lock_);
        return events_;
    }
    size_t Count() {
        std::lock_guard hold(lock_);
        return events_.size();
    }
    int bytesPerPixel = 3;

private:
    void Add(std::string e) {
        std::lock_guard hold(lock_);
        events_.push_back(std::move(e));
    }
    plat::ui::MessageThread thread_;
    plat::ui::Hwnd handle_;
    std::mutex lock_;
    std::vector<std::string> events_;
};

TEST(VideoChannel, StartStopAndTheArrivalTime) {
    video::VideoChannel channel(320, 240);
    const uint8_t packet[22] = {};
    EXPECT_EQ(channel.LastFrameTime(), 0u);
    EXPECT_EQ(channel.Push(packet, sizeof packet), -1);  // not started: refused, but the time follows
    EXPECT_NE(channel.LastFrameTime(), 0u);
    EXPECT_EQ(channel.Worker().QueuedCount(), 0u);
    EXPECT_EQ(channel.Stop(), -1);
    EXPECT_EQ(channel.Start(), 0);
    EXPECT_EQ(channel.Start(), -1);
    EXPECT_EQ(channel.Stop(), 0);
    channel.SetDepth(32);
    EXPECT_EQ(channel.Worker().ColourSpace(), video::kCspRgb32);
    channel.SetDepth(8);
    EXPECT_EQ(channel.Worker().ColourSpace(), video::kCspRgb32);
    channel.SetDepth(15);
    EXPECT_EQ(channel.Worker().ColourSpace(), video::kCspRgb555);
}

TEST(VideoChannel, ASizeChangeIsAnnouncedAndPicturesWaitForAKeyFrame) {
    RecordingWindow window;
    window.bytesPerPixel = 4;
    video::VideoChannel channel(320, 240);
    channel.SetWindow(window.Handle());
    channel.SetDepth(32);
    ASSERT_EQ(channel.Start(), 0);
    // Two frames from the middle of a stream (not key frames), then the stream from its key frame.
    const auto packets = CodedPackets(176, 144, 5);
    ASSERT_EQ(packets[0][20], 1);
    ASSERT_EQ(packets[3][20], 0);
    for (int n : {3, 4, 0, 1, 2}) channel.Push(packets[n].data(), packets[n].size());
    ASSERT_TRUE(WaitUntil([&] { return window.Count() >= 5; })) << window.Count();
    EXPECT_EQ(window.Events(), (std::vector<std::string>{"source 176x144", "size 176x144", "frame 176 0",
                                                         "frame 176 1", "frame 176 2"}));
}

TEST(VideoChannel, ABacklogIsSkippedToTheNextKeyFrame) {
    RecordingWindow window;
    video::VideoChannel channel(176, 144);
    channel.SetWindow(window.Handle());
    // Key frames every 15 frames (factor 1): 0, 15, 30.
    const auto packets = CodedPackets(176, 144, 32, 1);
    ASSERT_EQ(packets[15][20], 1);
    ASSERT_EQ(channel.Start(), 0);
    // Everything queued at once: while more than 10 wait, nothing but key frames starts decoding again.
    for (const auto& p : packets) channel.Push(p.data(), p.size());
    ASSERT_TRUE(WaitUntil([&] { return channel.Worker().QueuedCount() == 0; }));
    std::this_thread::sleep_for(100ms);
    // Taken with more than 10 behind it, a packet stops the decoding until a key frame: only the key
    // frames 0 and 15 are shown while the backlog lasts, then 30 and what follows it.
    EXPECT_EQ(window.Events(),
              (std::vector<std::string>{"frame 176 0", "frame 176 15", "frame 176 30", "frame 176 31"}));
}

TEST(VideoChannel, PacketsThatDoNotFitAreDropped) {
    RecordingWindow window;
    video::VideoChannel channel(176, 144);
    channel.SetWindow(window.Handle());
    ASSERT_EQ(channel.Start(), 0);
    const auto packets = CodedPackets(176, 144, 2);
    auto Sized = [&](uint32_t w, uint32_t h) {
        std::vector<uint8_t> p = packets[0];
        auto header = video::VideoFrameHeader::Parse(p.data(), p.size());
        header->width = w;
        header->height = h;
        header->Write(p.data());
        return p;
    };
    std::vector<std::vector<uint8_t>> bad = {Sized(769, 144), Sized(176, 577), Sized(8, 144), Sized(176, 0),
                                             Sized(0x10000 | 176, 144)};
    std::vector<uint8_t> longer = packets[0];
    longer[8] = static_cast<uint8_t>(longer[8] + 1);  // one coded byte more than the packet holds
    bad.push_back(longer);
    bad.push_back(std::vector<uint8_t>(packets[0].begin(), packets[0].begin() + 21));
    for (const auto& p : bad) channel.Push(p.data(), p.size());
    channel.Push(packets[0].data(), packets[0].size());
    channel.Push(packets[1].data(), packets[1].size());
    ASSERT_TRUE(WaitUntil([&] { return window.Count() >= 2; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(window.Events(), (std::vector<std::string>{"frame 176 0", "frame 176 1"}));
}

TEST(VideoChannel, AWindowClosingWhileTheWorkerWaitsOnItDoesNotDeadlock) {
    // The window's thread is busy destroying the channel while the worker sends it a size message.
    plat::ui::MessageThread ui;
    ui.Start("test-ui");
    plat::ui::Hwnd window = ui.CreateTarget();
    std::atomic<int> sizeMessages{0};
    plat::ui::SetHandler(window, video::WM_VIDEOSOURCESIZE, [&](plat::ui::WPARAM, plat::ui::LPARAM) {
        ++sizeMessages;
        return 1;
    });
    auto channel = std::make_unique<video::VideoChannel>(320, 240);
    channel->SetWindow(window);
    channel->Start();
    const auto packets = CodedPackets(176, 144, 1);
    std::promise<void> done;
    plat::ui::SetHandler(window, plat::ui::WM_USER, [&](plat::ui::WPARAM, plat::ui::LPARAM) {
        channel->Push(packets[0].data(), packets[0].size());
        // Give the worker time to take the packet and block in its send to this (busy) thread.
        std::this_thread::sleep_for(150ms);
        channel.reset();
        done.set_value();
        return 0;
    });
    plat::ui::PostMessage(window, plat::ui::WM_USER, 0, 0);
    EXPECT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
    ui.Stop();
}

}  // namespace
