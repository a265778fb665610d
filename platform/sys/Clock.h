#pragma once
// The millisecond monotonic tick, and a clock interface so that code which measures time can be driven by
// a manual clock in tests.
#include <atomic>
#include <cstdint>

#include "sys/Export.h"

namespace plat {

// Milliseconds of the steady clock, wrapping at 2^32 like a tick counter.
PLATFORM_API uint32_t TickCount();

class PLATFORM_API Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t NowMs() = 0;
    // Waits for ms on this clock; a manual clock returns at once after advancing itself.
    virtual void SleepMs(uint32_t ms) = 0;
};

class PLATFORM_API SteadyClock final : public Clock {
public:
    uint32_t NowMs() override { return TickCount(); }
    void SleepMs(uint32_t ms) override;
    static SteadyClock& Instance();
};

// A clock that moves only when told to. Sleeping advances it by the time slept.
class PLATFORM_API ManualClock final : public Clock {
public:
    explicit ManualClock(uint32_t startMs = 1000) : now_(startMs) {}
    uint32_t NowMs() override { return now_.load(); }
    void SleepMs(uint32_t ms) override { now_ += ms; }
    void Advance(uint32_t ms) { now_ += ms; }
    void Set(uint32_t ms) { now_ = ms; }

private:
    std::atomic<uint32_t> now_;
};

}  // namespace plat
