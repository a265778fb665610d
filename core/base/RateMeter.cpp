#include "base/RateMeter.h"

namespace {
// A start of 0 means "nothing counted yet", so a window never starts at tick 0.
uint32_t StartTick(plat::Clock& clock) {
    uint32_t now = clock.NowMs();
    return now ? now : 1;
}
}  // namespace

RateMeter::RateMeter(int windowSeconds, plat::Clock& clock) : clock_(clock), window_(windowSeconds) {}

void RateMeter::Add(int amount) {
    if (start_.load(std::memory_order_relaxed) == 0)
        start_.store(StartTick(clock_), std::memory_order_relaxed);
    total_.fetch_add(amount, std::memory_order_relaxed);
}

double RateMeter::Rate(double divisor) {
    const uint32_t start = start_.load(std::memory_order_relaxed);
    // Nothing counted yet: no window has begun, and none may be closed against a start of 0.
    if (start == 0) return 0;
    const uint32_t now = clock_.NowMs();
    const uint32_t running = now - start;
    const double sum = total_.load(std::memory_order_relaxed) + previous_.load(std::memory_order_relaxed);
    const uint32_t elapsed = (previousLength_.load(std::memory_order_relaxed) + running) / 1000;
    if (running > static_cast<uint32_t>(window_) * 1000u) {
        previousLength_.store(running, std::memory_order_relaxed);
        // Taking the total and zeroing it in one step keeps an amount added meanwhile in the new window.
        previous_.store(total_.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
        start_.store(StartTick(clock_), std::memory_order_relaxed);
    }
    if (elapsed == 0) return 0;
    return sum / divisor / elapsed;
}

double RateMeter::PerSecond() {
    return Rate(1);
}
double RateMeter::KBytesPerSecond() {
    return Rate(1024);
}
