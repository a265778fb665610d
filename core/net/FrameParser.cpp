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
    Frame one{};
    const int n = TakeSome(&one, 1);
    if (n > 0) *frame = one.data;
    return n > 0 ? static_cast<int>(one.length) : n;
}

int FrameParser::TakeSome(Frame* frames, int max) {
    if (max <= 0) return 0;
    std::lock_guard<std::mutex> g(lock_);
    return TakeLocked(frames, max);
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

int FrameParser::TakeLocked(Frame* frames, int max) {
    if (broken_) {
        ring_.Reset();
        head_ = tail_ = 0;
        return 0;
    }
    // Whole frames staged before the last Reset come first, then those it saved from the ring.
    for (bool refilled = false;;) {
        int n = 0;
        for (uint32_t word = 0; n < max && PeekWord(&word);) {
            if (word == 0) {
                head_ += 4;
                continue;
            }
            if (word < kMinFrame || word > kMaxFrame) {
                // The frames before it are handed out first; the next call reports it.
                if (n > 0) return n;
                broken_ = true;
                head_ = tail_ = 0;
                carried_.clear();
                ring_.Reset();
                return kBadLength;
            }
            if (tail_ - head_ - 4 < word) break;
            frames[n++] = Frame{stage_.data() + head_ + 4, word};
            head_ += 4 + word;
        }
        if (n > 0) return n;
        if (!carried_.empty()) {
            current_ = std::move(carried_.front());
            carried_.pop_front();
            frames[0] = Frame{current_.data(), static_cast<uint32_t>(current_.size())};
            return 1;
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
