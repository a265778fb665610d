/*
 * Implements events as a flag under a mutex, with a condition variable to wake waiters.
 */
#include "sys/Sync.h"

#include <chrono>

namespace plat {

Event::Event(bool manualReset, bool initiallySet) : manual_(manualReset), set_(initiallySet) {}

void Event::Set() {
    {
        std::lock_guard lk(m_);
        set_ = true;
    }
    if (manual_)
        cv_.notify_all();
    else
        cv_.notify_one();
}

void Event::Reset() {
    std::lock_guard lk(m_);
    set_ = false;
}

bool Event::IsSet() {
    std::lock_guard lk(m_);
    return set_;
}

bool Event::Wait(uint32_t timeoutMs) {
    std::unique_lock lk(m_);
    if (timeoutMs == kInfinite) {
        cv_.wait(lk, [this] { return set_; });
    } else if (!cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [this] { return set_; })) {
        return false;
    }
    // Cleared under the lock that saw it set, so one Set releases one waiter; two Sets before a
    // Wait count as one.
    if (!manual_) set_ = false;
    return true;
}

}  // namespace plat
