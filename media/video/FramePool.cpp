/*
 * Lends frame buffers by moving list entries between a free and a lent list under one lock.
 */
#include "video/FramePool.h"

namespace video {

uint8_t* FramePool::Get(size_t size) {
    std::lock_guard hold(lock_);
    uint8_t* result = nullptr;
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->size == size) {
            result = it->data.get();
            // Splicing relinks the entry without moving its buffer, so the pointer taken above
            // stays valid.
            lent_.splice(lent_.end(), free_, it);
            break;
        }
    }
    if (!result) {
        lent_.push_back({std::make_unique<uint8_t[]>(size), size});
        result = lent_.back().data.get();
    }
    // Trimming happens only here, one buffer per call, from the back, where the longest idle one
    // sits.
    if (free_.size() > kMaxFree) free_.pop_back();
    return result;
}

void FramePool::GiveBack(uint8_t* buffer) {
    std::lock_guard hold(lock_);
    for (auto it = lent_.begin(); it != lent_.end(); ++it) {
        if (it->data.get() == buffer) {
            free_.splice(free_.begin(), lent_, it);
            return;
        }
    }
}

size_t FramePool::FreeCount() {
    std::lock_guard hold(lock_);
    return free_.size();
}

size_t FramePool::LentCount() {
    std::lock_guard hold(lock_);
    return lent_.size();
}

}  // namespace video
