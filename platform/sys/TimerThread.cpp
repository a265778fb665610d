/*
 * Runs periodic callbacks from a single thread. SetPeriodic and Kill edit the timer map under the
 * mutex and wake Loop, which picks the earliest due timer, sleeps until then and calls it with the
 * mutex released. The running id lets Kill wait for a callback in progress.
 */
#include "sys/TimerThread.h"

#include <memory>

namespace plat {

TimerThread& TimerThread::Instance() {
    static TimerThread instance;
    return instance;
}

TimerThread::TimerThread() {
    thread_.Start("mm-timer", ThreadPriority::Highest, [this] { Loop(); });
}

TimerThread::~TimerThread() {
    {
        std::lock_guard lk(m_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.Join();
}

uint32_t TimerThread::SetPeriodic(uint32_t periodMs, Callback callback) {
    if (periodMs == 0 || !callback) return 0;
    uint32_t id;
    {
        std::lock_guard lk(m_);
        id = nextId_++;
        // Zero means failure to callers and "nothing running" to Loop, so the counter skips it
        // when it wraps.
        if (nextId_ == 0) nextId_ = 1;
        timers_[id] = Timer{periodMs, std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMs),
                            std::make_shared<Callback>(std::move(callback))};
    }
    cv_.notify_all();
    return id;
}

bool TimerThread::Kill(uint32_t timerId) {
    std::unique_lock lk(m_);
    if (timers_.erase(timerId) == 0) return false;
    // On the timer thread this wait would never end, since Loop clears runningId_ after the
    // callback returns.
    if (!thread_.IsCurrent()) idle_.wait(lk, [&] { return runningId_ != timerId; });
    cv_.notify_all();
    return true;
}

void TimerThread::Loop() {
    std::unique_lock lk(m_);
    while (!stop_) {
        if (timers_.empty()) {
            cv_.wait(lk);
            continue;
        }
        auto next = timers_.begin();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.due < next->second.due) next = it;
        auto now = std::chrono::steady_clock::now();
        if (next->second.due > now) {
            // A copy: Kill may erase the timer while this thread waits, and the wait reads its deadline
            // again when it wakes.
            const auto due = next->second.due;
            cv_.wait_until(lk, due);
            continue;
        }
        uint32_t id = next->first;
        // Sharing ownership keeps the function alive if the callback kills its own timer.
        auto callback = next->second.callback;
        // Periodic timers keep their phase; a late tick does not cause a burst of catch-up ticks.
        next->second.due += std::chrono::milliseconds(next->second.periodMs);
        // With period 10 and due 100, a tick at 104 is next due at 110; one at 135 finds 110
        // already past and moves to 145.
        if (next->second.due < now) next->second.due = now + std::chrono::milliseconds(next->second.periodMs);
        runningId_ = id;
        lk.unlock();
        (*callback)(id);
        lk.lock();
        runningId_ = 0;
        idle_.notify_all();
    }
}

}  // namespace plat
