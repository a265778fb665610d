#pragma once
// Named threads with best-effort priorities.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "sys/Export.h"

namespace plat {

enum class ThreadPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };

// The id of the calling thread as the kernel knows it (what logs and debuggers show).
PLATFORM_API uint32_t CurrentThreadId();

// Names the calling thread (at most 15 characters reach the kernel).
PLATFORM_API void SetCurrentThreadName(const std::string& name);

// Applies a priority to the calling thread as far as an unprivileged process may: Idle runs under
// SCHED_IDLE, the others map to nice values; raising above normal quietly stays normal when refused.
PLATFORM_API void SetCurrentThreadPriority(ThreadPriority priority);

// A joinable thread that names itself and takes its priority before running its body.
class PLATFORM_API Thread {
public:
    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when a thread of this object is still joinable.
    bool Start(std::string name, ThreadPriority priority, std::function<void()> body);
    void Join();
    bool Joinable() const { return thread_.joinable(); }
    bool IsCurrent() const { return thread_.get_id() == std::this_thread::get_id(); }
    // True once the body of the last started thread has returned (and when none was started), so that a
    // thread with a message loop can wait for the end while it serves its messages, then Join at once.
    bool Ended() const { return !ended_ || ended_->load(); }

private:
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> ended_;
};

}  // namespace plat
