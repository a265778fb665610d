#pragma once
// A traffic meter over a rolling window: the rate spans the current window and the one before it.
// Add and the rates may run on different threads without a lock.
#include <atomic>
#include <cstdint>

#include "sys/Clock.h"

class RateMeter {
public:
    explicit RateMeter(int windowSeconds, plat::Clock& clock = plat::SteadyClock::Instance());

    void Add(int amount);
    // Amount per second over the measured whole seconds; reading a rate also closes a window that has run
    // its length. 0 before anything was counted and while less than one whole second has been measured.
    double PerSecond();
    // The same in kilobytes (1,024) per second.
    double KBytesPerSecond();

private:
    double Rate(double divisor);

    plat::Clock& clock_;
    std::atomic<double> total_{0};             // amount of the current window
    std::atomic<double> previous_{0};          // amount of the last finished window
    std::atomic<uint32_t> previousLength_{0};  // ms
    std::atomic<uint32_t> start_{0};           // tick when the current window began; 0 until the first amount
    const int window_;                         // seconds
};
