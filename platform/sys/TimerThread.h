#pragma once
// The process's periodic timer thread: timers on the steady clock whose callbacks run, one at a time, on
// one thread. A callback may kill its own timer (or any other).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "sys/Export.h"
#include "sys/Thread.h"

namespace plat {

class PLATFORM_API TimerThread {
public:
    using Callback = std::function<void(uint32_t timerId)>;

    static TimerThread& Instance();

    // Starts a periodic timer; the first tick comes one period from now. Returns its id (never 0), or 0
    // when the period is 0 or the callback is empty.
    uint32_t SetPeriodic(uint32_t periodMs, Callback callback);
    // Stops a timer. After it returns the callback is not running and will not run again, except when
    // called from that very callback, which then simply finishes. False for an unknown id.
    bool Kill(uint32_t timerId);
    bool IsTimerThread() const { return thread_.IsCurrent(); }

    TimerThread();
    ~TimerThread();
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;

private:
    struct Timer {
        uint32_t periodMs;
        std::chrono::steady_clock::time_point due;
        std::shared_ptr<Callback> callback;
    };
    void Loop();

    std::mutex m_;
    std::condition_variable cv_;
    std::condition_variable idle_;
    std::map<uint32_t, Timer> timers_;
    uint32_t nextId_ = 1;
    uint32_t runningId_ = 0;
    bool stop_ = false;
    Thread thread_;
};

}  // namespace plat
