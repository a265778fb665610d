#pragma once
// The receiving end of one participant's video: packets pushed while started are queued for the decode
// worker; every packet, started or not, notes the time it arrived.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>

#include "msg/MessageRegistry.h"
#include "video/VideoDecodeWorker.h"

namespace video {

class VideoChannel {
public:
    VideoChannel(int width, int height);
    ~VideoChannel();

    // 0 when queued, -1 when the channel is not started.
    int Push(const uint8_t* packet, size_t length);
    // 0 when the state changed, -1 when it already was so.
    int Start();
    int Stop();
    void SetWindow(plat::ui::Hwnd window);
    // The display's bit count: 15, 16, 24 or 32; other values leave the colour space as it was.
    void SetDepth(int bitCount);
    // Seconds since 1970 of the last packet pushed; 0 before the first.
    uint32_t LastFrameTime() const { return lastFrameTime_.load(); }
    VideoDecodeWorker& Worker() { return *worker_; }

private:
    std::mutex lock_;
    std::unique_ptr<VideoDecodeWorker> worker_;
    std::atomic<uint32_t> lastFrameTime_{0};
    bool started_ = false;
};

}  // namespace video
