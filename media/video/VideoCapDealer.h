#pragma once
// Takes frames from the camera's streaming thread, paced to a frame rate, copies each into a pooled
// buffer and hands the newest one to the capture object on its own delivery thread; older frames that
// piled up meanwhile are dropped unseen.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "sys/Clock.h"
#include "sys/Sync.h"
#include "sys/Thread.h"
#include "video/FramePool.h"

namespace video {

class VideoCapDealer {
public:
    using Deliver = std::function<void(const uint8_t* frame, size_t length)>;
    static constexpr int kUnlimitedRate = 30;

    // deliver runs on the delivery thread with the newest frame.
    explicit VideoCapDealer(Deliver deliver, plat::Clock* clock = nullptr);
    ~VideoCapDealer();

    // Called on the camera's thread.
    void Push(const uint8_t* frame, size_t length);
    void Stop();
    // Frames per second let through (30: all); 0 keeps the rate, a negative rate counts as 1.
    void SetFrameRate(int rate);
    int FrameRate() const { return frameRate_.load(); }
    FramePool& Pool() { return pool_; }

private:
    struct Frame {
        uint8_t* data;
        size_t length;
    };
    void Run();

    Deliver deliver_;
    plat::Clock* clock_;
    std::mutex lock_;
    std::deque<Frame> queue_;
    plat::Event event_{false, false};
    std::atomic<bool> running_{true};
    std::atomic<int> frameRate_{kUnlimitedRate};
    uint32_t windowStart_ = 0;
    int passed_ = 0;
    FramePool pool_;
    plat::Thread thread_;
};

// Whether the n+1-th frame of a 10-second pacing window may pass at now: the shared pacing rule of the
// capture dealer and the video source. Restarts the window after 10 s; frameRate 30 lets every frame pass.
bool PaceFrame(uint32_t now, uint32_t& windowStart, int& passed, int frameRate);

}  // namespace video
