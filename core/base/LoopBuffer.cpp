#include "base/LoopBuffer.h"

#include <cstring>

CLoopBuffer::CLoopBuffer(int32_t capacity)
    : capacity_(capacity > 1 ? capacity : kDefaultCapacity), storage_(new uint8_t[capacity_]) {}

CLoopBuffer::~CLoopBuffer() { delete[] storage_; }

int CLoopBuffer::Write(const void* data, int32_t length) {
    std::lock_guard lk(lock_);
    if (length < 0 || (length > 0 && data == nullptr)) return -1;
    // A run must leave at least one byte free: count always stays below capacity. A run that would not
    // fit even after every allowed doubling is refused before the storage grows.
    int32_t reachable = capacity_;
    while (!(length < reachable - count_)) {
        if (reachable > kMaxCapacity / 2) return -1;
        reachable *= 2;
    }
    while (capacity_ < reachable) DoubleSize();
    const auto* src = static_cast<const uint8_t*>(data);
    if (length < capacity_ - writePos_) {
        std::memcpy(storage_ + writePos_, src, static_cast<size_t>(length));
        writePos_ += length;
    } else {
        int32_t first = capacity_ - writePos_;
        std::memcpy(storage_ + writePos_, src, static_cast<size_t>(first));
        std::memcpy(storage_, src + first, static_cast<size_t>(length - first));
        writePos_ = writePos_ + length - capacity_;
    }
    count_ += length;
    return 0;
}

int CLoopBuffer::Read(void* destination, int32_t length) {
    std::lock_guard lk(lock_);
    if (length > 0 && destination == nullptr) return -1;
    return Take(destination, length);
}

int CLoopBuffer::Skip(int32_t length) {
    std::lock_guard lk(lock_);
    return Take(nullptr, length);
}

int CLoopBuffer::Take(void* destination, int32_t length) {
    if (length < 0 || count_ < length) return -1;
    auto* dst = static_cast<uint8_t*>(destination);
    if (length < capacity_ - readPos_ || readPos_ < writePos_) {
        if (dst) std::memcpy(dst, storage_ + readPos_, static_cast<size_t>(length));
        readPos_ += length;
    } else {
        int32_t first = capacity_ - readPos_;
        if (dst) {
            std::memcpy(dst, storage_ + readPos_, static_cast<size_t>(first));
            std::memcpy(dst + first, storage_, static_cast<size_t>(length - first));
        }
        readPos_ = readPos_ + length - capacity_;
    }
    count_ -= length;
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

bool CLoopBuffer::DoubleSize() {
    if (capacity_ > kMaxCapacity / 2) return false;
    int32_t newCapacity = capacity_ * 2;
    auto* block = new uint8_t[static_cast<size_t>(newCapacity)];
    int32_t first = count_ < capacity_ - readPos_ ? count_ : capacity_ - readPos_;
    std::memcpy(block, storage_ + readPos_, static_cast<size_t>(first));
    std::memcpy(block + first, storage_, static_cast<size_t>(count_ - first));
    delete[] storage_;
    storage_ = block;
    capacity_ = newCapacity;
    readPos_ = 0;
    writePos_ = count_;
    return true;
}
