#pragma once
// A periodic timer whose callback runs on the process's timer thread. The callback may stop its own
// timer.
#include <atomic>
#include <cstdint>

class MmTimer {
public:
    using Callback = void (*)(uint32_t timerId, MmTimer* timer, void* userData);

    MmTimer() = default;
    // Stops a running timer; after that its callback does not run again.
    ~MmTimer();
    MmTimer(const MmTimer&) = delete;
    MmTimer& operator=(const MmTimer&) = delete;

    // Starts a timer that calls callback(timer id, this, userData) every periodMs. -1 without a callback
    // or when the timer cannot be set (a period of 0); else 0. A running timer is stopped first.
    int Start(uint32_t periodMs, Callback callback, void* userData);
    // -1 when no timer runs; else stops it (waiting for a tick in progress on another thread) and 0.
    int Stop();
    bool IsRunning() const { return timerId_.load() != 0; }

private:
    std::atomic<uint32_t> timerId_{0};  // 0 while stopped
};
