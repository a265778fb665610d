/*
 * Keeps a bounded history of conference traffic, guarded by one mutex, that tests can copy or wait
 * on. Add appends and trims under the lock and signals once it is released. WaitFor sleeps on that
 * signal and runs its predicate on the live vector with the lock held, so a predicate that calls
 * back into the log would deadlock.
 */
#include "TrafficLog.h"

namespace confsrv {

uint32_t TrafficEvent::Code() const {
    // A datagram needs 2 bytes for its type; injected bytes carry their code at offset 12, hence
    // the 16.
    if (kind == Kind::kDatagram) return data.size() >= 2 ? GetU16(data.data()) : 0;
    if (kind == Kind::kRawInjected) return data.size() >= 16 ? GetU32(data.data() + 12) : 0;
    return data.size() >= 4 ? GetU32(data.data()) : 0;
}

void TrafficLog::Add(TrafficEvent event) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        bytes_ += event.data.size();
        events_.push_back(std::move(event));
        if (events_.size() > kMaxEvents || bytes_ > kMaxBytes) {
            // The oldest quarter of the events goes at once, and more while the bytes are above 3/4 of
            // the bound, so that this happens rarely.
            const size_t atLeast = events_.size() > kMaxEvents ? events_.size() / 4 : 0;
            size_t drop = 0, dropped = 0;
            // With 200001 events at least 50000 go. When only the bytes overflow, atLeast is 0 and
            // events go until 48 MiB or less remain.
            while (drop < events_.size() && (drop < atLeast || bytes_ - dropped > kMaxBytes / 4 * 3))
                dropped += events_[drop++].data.size();
            events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(drop));
            bytes_ -= dropped;
        }
    }
    changed_.notify_all();
}

std::vector<TrafficEvent> TrafficLog::Snapshot() const {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
}

bool TrafficLog::WaitFor(const Predicate& pred, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, timeout, [&] { return pred(events_); });
}

}  // namespace confsrv
