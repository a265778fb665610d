#include "net/FrameParser.h"

#include <cstring>

int FrameParser::Next(uint8_t* buffer) {
    std::lock_guard<std::mutex> g(lock_);
    if (!carried_.empty()) {
        const std::vector<uint8_t>& frame = carried_.front();
        const int n = static_cast<int>(frame.size());
        std::memcpy(buffer, frame.data(), frame.size());
        carried_.pop_front();
        return n;
    }
    return TakeLocked(buffer);
}

int FrameParser::TakeLocked(uint8_t* buffer) {
    if (broken_) {
        ring_.Reset();
        return 0;
    }
    for (;;) {
        if (pending_ == 0) {
            uint8_t word[4];
            if (ring_.Read(word, 4) != 0) return 0;
            pending_ = uint32_t{word[0]} | uint32_t{word[1]} << 8 | uint32_t{word[2]} << 16 |
                       uint32_t{word[3]} << 24;
            if (pending_ == 0) continue;
            if (pending_ < kMinFrame || pending_ > kMaxFrame) {
                pending_ = 0;
                broken_ = true;
                ring_.Reset();
                return kBadLength;
            }
        }
        if (ring_.Read(buffer, static_cast<int32_t>(pending_)) != 0) return 0;
        int n = static_cast<int>(pending_);
        pending_ = 0;
        return n;
    }
}

void FrameParser::Reset() {
    std::lock_guard<std::mutex> g(lock_);
    if (!broken_ && ring_.Count() > 0) {
        std::vector<uint8_t> frame(kMaxFrame);
        for (int n; (n = TakeLocked(frame.data())) > 0;) carried_.emplace_back(frame.begin(), frame.begin() + n);
    }
    ring_.Reset();
    pending_ = 0;
    broken_ = false;
}

uint32_t FrameParser::PendingLength() const {
    std::lock_guard<std::mutex> g(lock_);
    return pending_;
}
