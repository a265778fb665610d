#pragma once
// Events (auto- and manual-reset) and recursive locks, the synchronisation the subsystems are written
// against.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "sys/Export.h"

namespace plat {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// A recursive critical section. Lock/Unlock pairs may nest on one thread.
using RecursiveLock = std::recursive_mutex;
using LockGuard = std::lock_guard<std::recursive_mutex>;

// An event: manual-reset events stay signalled until Reset; auto-reset events release one waiter and
// clear themselves.
class PLATFORM_API Event {
public:
    Event(bool manualReset, bool initiallySet);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Returns true when the event was signalled within timeoutMs (kInfinite waits for ever).
    bool Wait(uint32_t timeoutMs = kInfinite);
    bool IsSet();

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool manual_;
    bool set_;
};

}  // namespace plat
