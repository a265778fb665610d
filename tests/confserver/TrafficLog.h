#pragma once
// Everything the test conference server received from and sent to each client, in order, with a
// wait-for query for tests.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "ConfWire.h"

namespace confsrv {

struct TrafficEvent {
    enum class Dir { kFromClient, kToClient };
    enum class Kind { kFrame, kRawInjected, kDatagram };
    uint32_t conn = 0;  // 0 for datagrams
    uint32_t user = 0;  // the user logged in on the connection (or registered at the address), else 0
    Dir dir = Dir::kFromClient;
    Kind kind = Kind::kFrame;
    uint32_t channel = 0;  // frames only
    Bytes data;            // frame payload, injected bytes as sent, or the whole datagram

    // The login or meeting code of a frame, the type of a datagram; 0 when too short.
    uint32_t Code() const;
};

// Bounded: past kMaxEvents events or kMaxBytes of data the oldest quarter is forgotten.
class TrafficLog {
public:
    static constexpr size_t kMaxEvents = 200000;
    static constexpr size_t kMaxBytes = 64u << 20;

    using Predicate = std::function<bool(const std::vector<TrafficEvent>&)>;

    void Add(TrafficEvent event);
    std::vector<TrafficEvent> Snapshot() const;
    // Waits until pred holds for the events so far; false when timeout passes first.
    bool WaitFor(const Predicate& pred, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<TrafficEvent> events_;
    size_t bytes_ = 0;
};

}  // namespace confsrv
