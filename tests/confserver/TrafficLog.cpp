#include "TrafficLog.h"

namespace confsrv {

uint32_t TrafficEvent::Code() const {
    if (kind == Kind::kDatagram) return data.size() >= 2 ? GetU16(data.data()) : 0;
    if (kind == Kind::kRawInjected) return data.size() >= 16 ? GetU32(data.data() + 12) : 0;
    return data.size() >= 4 ? GetU32(data.data()) : 0;
}

void TrafficLog::Add(TrafficEvent event) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        events_.push_back(std::move(event));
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
