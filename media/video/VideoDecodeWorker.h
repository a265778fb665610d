#pragma once
// The decode thread of one participant's video: takes a queued packet every 23 ms, follows size changes,
// waits for a key frame where needed, decodes straight into the display's pixel format and sends the
// picture to the window.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "msg/MessageRegistry.h"
#include "sys/Sync.h"
#include "sys/Thread.h"
#include "video/XvidDecoder.h"

namespace video {

class VideoDecodeWorker {
public:
    // Sizes a peer may announce: what the picture buffer holds.
    static constexpr int kMinSide = 16;
    static constexpr int kMaxWidth = 768;
    static constexpr int kMaxHeight = 576;
    static constexpr size_t kOutputBytes = size_t{kMaxWidth} * kMaxHeight * 4 + 1000;
    static constexpr uint32_t kCycleMs = 23;
    static constexpr size_t kBacklog = 10;

    VideoDecodeWorker(int width, int height);
    ~VideoDecodeWorker();
    VideoDecodeWorker(const VideoDecodeWorker&) = delete;
    VideoDecodeWorker& operator=(const VideoDecodeWorker&) = delete;

    // Queues a copy of the packet; dropped when it cannot be copied.
    void Queue(const uint8_t* packet, size_t length);
    void SetWindow(plat::ui::Hwnd window) { window_ = window.value; }
    void SetColourSpace(int colourSpace) { colourSpace_ = colourSpace; }
    int ColourSpace() const { return colourSpace_.load(); }
    size_t QueuedCount();

private:
    void Run();
    void Handle(const std::vector<uint8_t>& packet, bool backlog);
    // Sends a size message, giving up when the window goes or the worker stops, so that a window closing
    // while this thread waits on it cannot deadlock.
    void SendSizeMessage(uint32_t msg, plat::ui::WPARAM wParam, plat::ui::LPARAM lParam);
    bool Pause(uint32_t ms);

    int width_, height_;
    std::unique_ptr<XvidDecoder> decoder_;
    std::atomic<uint64_t> window_{0};
    std::atomic<int> colourSpace_{0};
    std::mutex lock_;
    std::deque<std::vector<uint8_t>> queue_;
    std::atomic<bool> running_{true};
    plat::Event stop_{true, false};
    bool decoding_ = false;
    std::vector<uint8_t> output_;
    plat::Thread thread_;
};

}  // namespace video
