#pragma once
// Records connection events as text ("connected", "error:111", "reconnecting:2 @3000") for tests, and lets
// a test wait for one to appear.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class EventLog {
public:
    void Add(std::string event) {
        std::lock_guard<std::mutex> g(m_);
        events_.push_back(std::move(event));
        cv_.notify_all();
    }
    // True when event has been recorded (now or within timeoutMs).
    bool WaitFor(const std::string& event, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> g(m_);
        return cv_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] {
            for (auto& e : events_)
                if (e == event) return true;
            return false;
        });
    }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> g(m_);
        return events_;
    }
    void Clear() {
        std::lock_guard<std::mutex> g(m_);
        events_.clear();
    }
    std::string Joined() {
        std::string out;
        for (auto& e : Events()) out += (out.empty() ? "" : ", ") + e;
        return out;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
};
