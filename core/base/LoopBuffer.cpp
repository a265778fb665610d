/*
 * Queues bytes in a circular array guarded by one mutex. Write copies in at the write position and
 * Take copies out at the read position, each in up to two pieces when the run crosses the end.
 * Reallocate moves the queue to a new block, both for growth and for shrinking after a drain.
 */
#include "base/LoopBuffer.h"

#include <cstring>

// A capacity of 1 or less falls back to the default, since a ring that always keeps one byte free
// could hold nothing.
CLoopBuffer::CLoopBuffer(int32_t capacity)
    : initialCapacity_(capacity > 1 ? capacity : kDefaultCapacity),
      capacity_(initialCapacity_),
      storage_(new uint8_t[static_cast<size_t>(capacity_)]) {}

CLoopBuffer::~CLoopBuffer() {
    delete[] storage_;
}

int CLoopBuffer::Write(const void* data, int32_t length) {
    if (length < 0 || (length > 0 && data == nullptr)) return -1;
    if (length == 0) return 0;
    std::lock_guard lk(lock_);
    // A run must leave at least one byte free: count always stays below capacity. A run that would not
    // fit even after every allowed doubling is refused before the storage grows.
    if (!(length < capacity_ - count_)) {
        // With capacity 16, 10 bytes queued and a run of 30, 32 leaves 22 free and 64 leaves 54,
        // so the ring grows once, straight to 64.
        int32_t reachable = capacity_;
        while (!(length < reachable - count_)) {
            if (reachable > kMaxCapacity / 2) return -1;
            reachable *= 2;
        }
        Reallocate(reachable);
    }
    const auto* src = static_cast<const uint8_t*>(data);
    // Computed after any growth, because Reallocate changes both capacity_ and writePos_.
    const int32_t first = capacity_ - writePos_;
    if (length < first) {
        std::memcpy(storage_ + writePos_, src, static_cast<size_t>(length));
        writePos_ += length;
    } else {
        // A run that ends exactly at the end of the storage also comes here: the second copy is
        // then empty and the position wraps to 0.
        std::memcpy(storage_ + writePos_, src, static_cast<size_t>(first));
        std::memcpy(storage_, src + first, static_cast<size_t>(length - first));
        writePos_ = length - first;
    }
    count_ += length;
    return 0;
}

int CLoopBuffer::Read(void* destination, int32_t length) {
    if (length > 0 && destination == nullptr) return -1;
    std::lock_guard lk(lock_);
    return Take(destination, length);
}

int32_t CLoopBuffer::ReadSome(void* destination, int32_t length) {
    if (length <= 0 || destination == nullptr) return 0;
    std::lock_guard lk(lock_);
    // Clamped under the same lock that Take runs in, so Take cannot find too few bytes.
    const int32_t n = length < count_ ? length : count_;
    Take(destination, n);
    return n;
}

int CLoopBuffer::Skip(int32_t length) {
    std::lock_guard lk(lock_);
    return Take(nullptr, length);
}

// The caller must hold lock_, which is not recursive. A null destination drops the bytes without
// copying.
int CLoopBuffer::Take(void* destination, int32_t length) {
    if (length < 0 || count_ < length) return -1;
    if (length == 0) return 0;
    auto* dst = static_cast<uint8_t*>(destination);
    const int32_t first = capacity_ - readPos_;
    if (length < first) {
        if (dst) std::memcpy(dst, storage_ + readPos_, static_cast<size_t>(length));
        readPos_ += length;
    } else {
        if (dst) {
            std::memcpy(dst, storage_ + readPos_, static_cast<size_t>(first));
            std::memcpy(dst + first, storage_, static_cast<size_t>(length - first));
        }
        readPos_ = length - first;
    }
    count_ -= length;
    // Drained: storage grown by a burst goes back.
    if (count_ == 0 && capacity_ > initialCapacity_) Reallocate(initialCapacity_);
    return 0;
}

int CLoopBuffer::Reset() {
    std::lock_guard lk(lock_);
    readPos_ = writePos_ = count_ = 0;
    return 0;
}

int32_t CLoopBuffer::Count() const {
    std::lock_guard lk(lock_);
    return count_;
}

int32_t CLoopBuffer::Capacity() const {
    std::lock_guard lk(lock_);
    return capacity_;
}

// Runs under the caller's lock and needs newCapacity above count_. The queue is straightened to
// start at 0: with capacity 16, readPos_ 12 and 10 bytes queued, 4 come from the end and 6 from
// the start.
void CLoopBuffer::Reallocate(int32_t newCapacity) {
    auto* block = new uint8_t[static_cast<size_t>(newCapacity)];
    const int32_t first = count_ < capacity_ - readPos_ ? count_ : capacity_ - readPos_;
    if (count_ > 0) {
        std::memcpy(block, storage_ + readPos_, static_cast<size_t>(first));
        std::memcpy(block + first, storage_, static_cast<size_t>(count_ - first));
    }
    delete[] storage_;
    storage_ = block;
    capacity_ = newCapacity;
    readPos_ = 0;
    writePos_ = count_;
}
