/*
 * Passes frames between two threads. Push, on the caller's thread, applies PaceFrame and queues a
 * copy; Run, on the dealer's thread, takes the last queued frame, returns older buffers to the
 * pool and delivers. lock_ guards the queue, while the pacing fields are used by Push alone once
 * the constructor is done.
 */
#include "video/VideoCapDealer.h"

#include <cstring>

namespace video {

bool PaceFrame(uint32_t now, uint32_t& windowStart, int& passed, int frameRate) {
    if (now - windowStart > 10000) {
        windowStart = now;
        passed = 0;
    }
    const int rate = frameRate > 0 ? frameRate : 1;
    // At rate 10 the first frame needs more than 100 ms since the window start, the second more
    // than 200 ms. The unsigned difference stays right when the clock wraps past zero.
    if (now - windowStart > static_cast<uint32_t>((passed + 1) * 1000 / rate)) {
        ++passed;
        return true;
    }
    return rate == VideoCapDealer::kUnlimitedRate;
}

VideoCapDealer::VideoCapDealer(Deliver deliver, plat::Clock* clock)
    : deliver_(std::move(deliver)), clock_(clock ? clock : &plat::SteadyClock::Instance()) {
    windowStart_ = clock_->NowMs();
    thread_.Start("video-dealer", plat::ThreadPriority::BelowNormal, [this] { Run(); });
}

VideoCapDealer::~VideoCapDealer() {
    Stop();
}

void VideoCapDealer::SetFrameRate(int rate) {
    if (rate == 0) return;
    frameRate_ = rate < 0 ? 1 : rate;
}

void VideoCapDealer::Push(const uint8_t* frame, size_t length) {
    if (!running_ || !frame || length == 0) return;
    if (!PaceFrame(clock_->NowMs(), windowStart_, passed_, frameRate_.load())) return;
    uint8_t* copy = pool_.Get(length);
    std::memcpy(copy, frame, length);
    {
        std::lock_guard hold(lock_);
        queue_.push_back({copy, length});
    }
    event_.Set();
}

void VideoCapDealer::Stop() {
    if (!running_.exchange(false) && !thread_.Joinable()) return;
    event_.Set();
    if (thread_.Joinable()) thread_.Join();
    std::lock_guard hold(lock_);
    // The thread has ended by now, so frames it never took go back to the pool here.
    for (const Frame& f : queue_) pool_.GiveBack(f.data);
    queue_.clear();
}

void VideoCapDealer::Run() {
    while (running_) {
        bool empty;
        {
            std::lock_guard hold(lock_);
            empty = queue_.empty();
        }
        if (empty) {
            // The bounded wait makes the loop look at running_ again even without a signal.
            event_.Wait(200);
            continue;
        }
        Frame newest;
        {
            std::lock_guard hold(lock_);
            if (queue_.empty()) continue;
            while (queue_.size() > 1) {
                pool_.GiveBack(queue_.front().data);
                queue_.pop_front();
            }
            newest = queue_.front();
            queue_.pop_front();
        }
        // Called without lock_, so Push can queue further frames while the handlers work.
        deliver_(newest.data, newest.length);
        pool_.GiveBack(newest.data);
    }
}

}  // namespace video
