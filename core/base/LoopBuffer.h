#pragma once
// A growable first-in first-out byte ring with its own lock. Writes never fail for want of room: the ring
// doubles its storage (keeping the queued bytes in order) until the run fits, up to kMaxCapacity. Storage
// grown past the first capacity is given back once the ring has drained.
#include <cstdint>
#include <mutex>

class CLoopBuffer {
public:
    static constexpr int32_t kDefaultCapacity = 20480;
    // Growth stops here; a write that would need more is refused instead of overflowing the 32-bit sizes.
    static constexpr int32_t kMaxCapacity = 1 << 30;

    explicit CLoopBuffer(int32_t capacity = kDefaultCapacity);
    virtual ~CLoopBuffer();
    CLoopBuffer(const CLoopBuffer&) = delete;
    CLoopBuffer& operator=(const CLoopBuffer&) = delete;

    // Appends length bytes. 0 on success; -1 (nothing changes) for a negative length, or when the run
    // cannot fit even at kMaxCapacity.
    int Write(const void* data, int32_t length);
    // Copies exactly length bytes from the front and removes them; -1 (nothing changes) when fewer are
    // queued.
    int Read(void* destination, int32_t length);
    // Copies and removes up to length bytes from the front; the number taken (0 when empty).
    int32_t ReadSome(void* destination, int32_t length);
    // Removes exactly length bytes from the front; -1 when fewer are queued.
    int Skip(int32_t length);
    // Empties the ring; the capacity stays.
    int Reset();

    int32_t Count() const;
    int32_t Capacity() const;

private:
    // Grows the storage to newCapacity (a power-of-two multiple of the current one or, when empty, the
    // first capacity), keeping the queued bytes in order.
    void Reallocate(int32_t newCapacity);
    int Take(void* destination, int32_t length);

    mutable std::mutex lock_;
    const int32_t initialCapacity_;
    int32_t capacity_;
    uint8_t* storage_;
    int32_t readPos_ = 0;
    int32_t writePos_ = 0;
    int32_t count_ = 0;
};
