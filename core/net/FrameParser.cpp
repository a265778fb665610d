#include "net/FrameParser.h"

#include <cstring>

#include "base/ByteOrder.h"

FrameParser::FrameParser(size_t ringBytes)
    : ring_(ringBytes > kMinRingBytes ? ringBytes : kMinRingBytes), wrapped_(kMaxFrame) {}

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

uint32_t FrameParser::WordAt(size_t offset) const {
    const SpscByteRing::Span span = ring_.ReadSpan(offset);
    if (span.length >= 4) return GetLE32(span.data);
    uint8_t word[4];
    ring_.Peek(offset, word, 4);
    return GetLE32(word);
}

int FrameParser::TakeLocked(Frame* frames, int max) {
    // The frames handed out last time are done with: their room goes back to the writer.
    ring_.Consume(handed_);
    handed_ = 0;
    // Frames are walked in the queued bytes that lie in one piece; span starts at offset base. Taken after
    // the count, the first piece reaches the end of the storage or past every counted byte.
    const size_t queued = ring_.Count();
    size_t base = 0;
    SpscByteRing::Span span = ring_.ReadSpan();
    bool copied = false;
    if (broken_) {
        ring_.Consume(queued);
        return 0;
    }
    int n = 0;
    size_t at = 0;
    while (n < max && queued - at >= 4) {
        if (at >= base + span.length) {
            // Past the end of the storage: the rest lies at its start.
            base = at;
            span = ring_.ReadSpan(at);
        }
        const size_t inPiece = base + span.length - at;
        const uint32_t word = inPiece >= 4 ? GetLE32(span.data + (at - base)) : WordAt(at);
        if (word == 0) {
            at += 4;
            continue;
        }
        if (word < kMinFrame || word > kMaxFrame) {
            // The frames before it are handed out first; the next call reports it.
            if (n > 0) break;
            broken_ = true;
            ring_.Consume(ring_.Count());
            return kBadLength;
        }
        if (queued - at - 4 < word) break;
        if (inPiece >= 4 + size_t{word}) {
            frames[n++] = Frame{span.data + (at - base) + 4, word};
        } else {
            // Cut by the end of the storage: handed out from a copy, of which there is one.
            if (copied) break;
            copied = true;
            ring_.Peek(at + 4, wrapped_.data(), word);
            frames[n++] = Frame{wrapped_.data(), word};
        }
        at += 4 + word;
    }
    // Skipped empty words need no keeping; handed-out frames stay put until the reader comes back.
    if (n == 0) {
        ring_.Consume(at);
    } else {
        handed_ = at;
    }
    return n;
}

size_t FrameParser::WholeFramesEnd(size_t at, size_t queued) const {
    while (queued - at >= 4) {
        const uint32_t word = WordAt(at);
        if (word != 0 && (word < kMinFrame || word > kMaxFrame || queued - at - 4 < word)) break;
        at += 4 + word;
    }
    return at;
}

void FrameParser::Reset() {
    std::lock_guard<std::mutex> g(lock_);
    // On the writer's thread the queued bytes change only by the reader's consuming, which the lock holds
    // off; frames handed out stay where they are.
    const size_t queued = ring_.Count();
    const size_t keep = broken_ ? handed_ : WholeFramesEnd(handed_, queued);
    ring_.Unwrite(queued - keep);
    broken_ = false;
}

uint32_t FrameParser::PendingLength() const {
    std::lock_guard<std::mutex> g(lock_);
    const size_t queued = ring_.Count();
    if (broken_ || queued - handed_ < 4) return 0;
    const uint32_t word = WordAt(handed_);
    return queued - handed_ - 4 < word ? word : 0;
}

size_t FrameParser::Backlog() const {
    std::lock_guard<std::mutex> g(lock_);
    return ring_.Count() - handed_;
}
