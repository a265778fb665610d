#pragma once
// Blocks for the meeting connection's outgoing frames, kept for reuse after they are sent so that a
// steady stream of frames does not allocate (and fault in fresh pages) per frame. Blocks come in
// power-of-two sizes; the spare blocks kept are bounded in bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "net/SendQueue.h"

class SendBlockPool {
public:
    static constexpr size_t kSmallestBlock = 64;
    static constexpr size_t kLargestBlock = 32 * 1024;
    // Spare bytes kept at most; blocks beyond it are freed.
    static constexpr size_t kMaxSpareBytes = 8 * 1024 * 1024;

    // A block of at least length bytes (length up to kLargestBlock).
    SendQueue::Block Get(size_t length);
    // Takes back a block that Get gave for length bytes.
    void Put(SendQueue::Block block, size_t length);
    size_t SpareBytes() const;

private:
    static constexpr size_t kClasses = 10;  // 64 .. 32768
    static size_t ClassOf(size_t length);

    mutable std::mutex lock_;
    std::array<std::vector<SendQueue::Block>, kClasses> spare_;
    size_t spareBytes_ = 0;
};
