#pragma once
// An ordered set of block numbers kept as disjoint intervals, so that a file of millions of blocks costs
// a few entries while it is whole or nearly so.
#include <cstddef>
#include <cstdint>
#include <map>

namespace filexfer {

class BlockSet {
public:
    // Adds first..last (inclusive); nothing when first > last.
    void AddRange(uint32_t first, uint32_t last);
    void Add(uint32_t n) { AddRange(n, n); }
    // False when n was not in the set.
    bool Remove(uint32_t n);
    bool Contains(uint32_t n) const;
    // The smallest member at or above n; 0 when there is none (0 is never a member).
    uint32_t NextFrom(uint32_t n) const;
    uint32_t Min() const { return intervals_.empty() ? 0 : intervals_.begin()->first; }
    uint64_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    void Clear() {
        intervals_.clear();
        count_ = 0;
    }
    size_t Intervals() const { return intervals_.size(); }

private:
    std::map<uint32_t, uint32_t> intervals_;  // first -> last
    uint64_t count_ = 0;
};

}  // namespace filexfer
