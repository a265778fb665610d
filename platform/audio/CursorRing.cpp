/*
 * Moves a cursor round a fixed block of bytes, copying sound out or in as it goes and signalling
 * the positions it passes. Play and Capture both end in Move, while WriteAt and ReadAt reach the
 * bytes at a given offset without touching the cursor. One mutex guards the bytes, cursor, total
 * and notifications, so a device callback and other threads can share a ring.
 */
#include "audio/CursorRing.h"

#include <algorithm>
#include <cstring>

namespace plat::audio {

// The event is not owned and must outlive its use here; null turns notifications off.
void CursorRing::SetNotifications(const std::vector<uint32_t>& positions, Event* event) {
    std::lock_guard<std::mutex> hold(lock_);
    positions_ = positions;
    event_ = event;
}

uint32_t CursorRing::Cursor() const {
    std::lock_guard<std::mutex> hold(lock_);
    return cursor_;
}

uint64_t CursorRing::Moved() const {
    std::lock_guard<std::mutex> hold(lock_);
    return moved_;
}

// The stored bytes and the notification positions stay as they are.
void CursorRing::Rewind() {
    std::lock_guard<std::mutex> hold(lock_);
    cursor_ = 0;
    moved_ = 0;
}

void CursorRing::Play(uint8_t* out, uint32_t length) {
    Move(out, nullptr, false, length);
}
void CursorRing::Capture(const uint8_t* in, uint32_t length) {
    Move(nullptr, in, true, length);
}

void CursorRing::Move(uint8_t* out, const uint8_t* in, bool capturing, uint32_t length) {
    std::lock_guard<std::mutex> hold(lock_);
    const uint32_t size = Size();
    // An empty ring would give runs of 0 and never finish the loop.
    if (size == 0) return;
    while (length > 0) {
        // A run stops at the end of the ring. With size 100, cursor 80 and length 50 the runs are
        // 20 and 30, leaving the cursor at 30.
        const uint32_t run = std::min(length, size - cursor_);
        if (out) std::memcpy(out, bytes_.data() + cursor_, run);
        if (capturing) {
            if (in)
                std::memcpy(bytes_.data() + cursor_, in, run);
            else
                std::memset(bytes_.data() + cursor_, 0, run);
        }
        // Every position in [cursor, cursor + run) has been passed.
        if (event_)
            for (uint32_t p : positions_)
                if (p >= cursor_ && p < cursor_ + run) event_->Set();
        cursor_ = (cursor_ + run) % size;
        moved_ += run;
        if (out) out += run;
        if (in) in += run;
        length -= run;
    }
}

bool CursorRing::WriteAt(uint32_t offset, const uint8_t* data, uint32_t length) {
    std::lock_guard<std::mutex> hold(lock_);
    // Compared by subtraction, as offset + length could overflow 32 bits. A range past the end is
    // refused, not wrapped.
    if (offset > Size() || length > Size() - offset) return false;
    std::memcpy(bytes_.data() + offset, data, length);
    return true;
}

bool CursorRing::ReadAt(uint32_t offset, uint8_t* out, uint32_t length) const {
    std::lock_guard<std::mutex> hold(lock_);
    if (offset > Size() || length > Size() - offset) return false;
    std::memcpy(out, bytes_.data() + offset, length);
    return true;
}

}  // namespace plat::audio
