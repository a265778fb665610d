/*
 * Polls a condition on the calling thread until it holds or a steady-clock deadline has passed.
 */
#include "support/WaitUntil.h"

#include <thread>

bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
