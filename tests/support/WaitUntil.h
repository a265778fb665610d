#pragma once
// How tests wait for what another thread does: up to a time-out, never a fixed sleep. State that comes
// with a change signal (EventLog, Guarded, the test server's TrafficLog) is waited for on its condition
// variable; WaitUntil is for state without one (the core's flags, a fake's counters).
#include <chrono>
#include <functional>

// True as soon as ready() holds; false when it still does not after timeout. ready() is checked at once,
// then every 2 ms.
bool WaitUntil(const std::function<bool()>& ready,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
