/*
 * Both Get and Put work out a block's size class from the length, so Put needs the length given to
 * Get: a larger one could file a block among blocks bigger than itself.
 */
#include "net/SendBlockPool.h"

#include <bit>

// 100 rounds up to 128, giving class 7 - 6 = 1; lengths from 0 to 64 give class 0.
size_t SendBlockPool::ClassOf(size_t length) {
    const size_t size = std::bit_ceil(length < kSmallestBlock ? kSmallestBlock : length);
    return static_cast<size_t>(std::countr_zero(size) - std::countr_zero(kSmallestBlock));
}

SendQueue::Block SendBlockPool::Get(size_t length) {
    const size_t c = ClassOf(length);
    {
        std::lock_guard<std::mutex> g(lock_);
        if (c < kClasses && !spare_[c].empty()) {
            SendQueue::Block block = std::move(spare_[c].back());
            spare_[c].pop_back();
            spareBytes_ -= kSmallestBlock << c;
            return block;
        }
    }
    // Beyond the largest class the block gets its exact length, and Put later frees it instead of
    // keeping it.
    return SendQueue::Block(new uint8_t[c < kClasses ? kSmallestBlock << c : length]);
}

void SendBlockPool::Put(SendQueue::Block block, size_t length) {
    const size_t c = ClassOf(length);
    if (!block || c >= kClasses) return;
    std::lock_guard<std::mutex> g(lock_);
    if (spareBytes_ + (kSmallestBlock << c) > kMaxSpareBytes) return;
    spareBytes_ += kSmallestBlock << c;
    spare_[c].push_back(std::move(block));
}

size_t SendBlockPool::SpareBytes() const {
    std::lock_guard<std::mutex> g(lock_);
    return spareBytes_;
}
