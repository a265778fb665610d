#include "net/FrameParser.h"

#include <cstring>

#include "base/ByteOrder.h"

FrameParser::FrameParser(CLoopBuffer& ring) : ring_(ring), stage_(kRefillBytes + kMaxFrame + 4) {}

int FrameParser::Next(uint8_t* buffer) {
    const uint8_t* frame = nullptr;
    const int n = Take(&frame);
    if (n > 0) std::memcpy(buffer, frame, static_cast<size_t>(n));
    return n;
}

int FrameParser::Take(const uint8_t** frame) {
    std::lock_guard<std::mutex> g(lock_);
    return TakeLocked(frame);
}

bool FrameParser::PeekWord(uint32_t* word) const {
    if (tail_ - head_ < 4) return false;
    *word = GetLE32(stage_.data() + head_);
    return true;
}

void FrameParser::Refill() {
    // The frame handed out last is done with: what is still staged moves to the front.
    if (head_ > 0) {
        std::memmove(stage_.data(), stage_.data() + head_, tail_ - head_);
        tail_ -= head_;
        head_ = 0;
    }
    const size_t room = stage_.size() - tail_;
    const size_t want = room < kRefillBytes ? room : kRefillBytes;
    tail_ += static_cast<size_t>(ring_.ReadSome(stage_.data() + tail_, static_cast<int32_t>(want)));
}

int FrameParser::TakeLocked(const uint8_t** frame) {
    if (broken_) {
        ring_.Reset();
        head_ = tail_ = 0;
        return 0;
    }
    // Whole frames staged before the last Reset come first, then those it saved from the ring.
    for (bool refilled = false;;) {
        uint32_t word = 0;
        while (PeekWord(&word) && word == 0) head_ += 4;
        if (PeekWord(&word)) {
            if (word < kMinFrame || word > kMaxFrame) {
                broken_ = true;
                head_ = tail_ = 0;
                carried_.clear();
                ring_.Reset();
                return kBadLength;
            }
            if (tail_ - head_ - 4 >= word) {
                *frame = stage_.data() + head_ + 4;
                head_ += 4 + word;
                return static_cast<int>(word);
            }
        }
        if (!carried_.empty()) {
            current_ = std::move(carried_.front());
            carried_.pop_front();
            *frame = current_.data();
            return static_cast<int>(current_.size());
        }
        if (refilled) return 0;
        Refill();
        refilled = true;
    }
}

void FrameParser::Reset() {
    std::lock_guard<std::mutex> g(lock_);
    if (!broken_) {
        // Whole staged frames stay where they are; a partial one at the end is cut off.
        size_t at = head_;
        while (tail_ - at >= 4) {
            const uint32_t word = GetLE32(stage_.data() + at);
            if (word != 0 && (word < kMinFrame || word > kMaxFrame || tail_ - at - 4 < word)) break;
            at += 4 + word;
        }
        tail_ = at;
        // Whole frames still in the ring are saved in order behind them.
        if (ring_.Count() > 0) {
            std::vector<uint8_t> bytes(static_cast<size_t>(ring_.Count()));
            ring_.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
            for (size_t p = 0; bytes.size() - p >= 4;) {
                const uint32_t word = GetLE32(bytes.data() + p);
                if (word != 0 && (word < kMinFrame || word > kMaxFrame || bytes.size() - p - 4 < word)) break;
                if (word != 0)
                    carried_.emplace_back(bytes.begin() + static_cast<long>(p + 4),
                                          bytes.begin() + static_cast<long>(p + 4 + word));
                p += 4 + word;
            }
        }
    } else {
        head_ = tail_ = 0;
    }
    ring_.Reset();
    broken_ = false;
}

uint32_t FrameParser::PendingLength() const {
    std::lock_guard<std::mutex> g(lock_);
    uint32_t word = 0;
    return PeekWord(&word) && tail_ - head_ - 4 < word ? word : 0;
}
