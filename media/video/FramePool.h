#pragma once
// Frame buffers reused by size, so that steady capture allocates nothing; at most 32 idle buffers are kept.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

namespace video {

class FramePool {
public:
    static constexpr size_t kMaxFree = 32;

    // A free buffer of exactly size bytes, else a new one; it stays lent until given back.
    uint8_t* Get(size_t size);
    // Returns a lent buffer to the front of the free list; an unknown pointer is ignored.
    void GiveBack(uint8_t* buffer);
    size_t FreeCount();
    size_t LentCount();

private:
    struct Entry {
        std::unique_ptr<uint8_t[]> data;
        size_t size;
    };
    std::mutex lock_;
    std::list<Entry> free_;
    std::list<Entry> lent_;
};

}  // namespace video
