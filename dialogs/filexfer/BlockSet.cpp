/*
 * Keeps block numbers in a map from each interval's first to its last number, with intervals
 * disjoint and never touching, so a membership test needs just the interval that starts at or
 * before n.
 */
#include "BlockSet.h"

#include <iterator>

namespace filexfer {

void BlockSet::AddRange(uint32_t first, uint32_t last) {
    if (first == 0) first = 1;
    if (first > last) return;
    // Merge with every interval that overlaps or touches first..last.
    auto it = intervals_.upper_bound(first);
    if (it != intervals_.begin()) {
        auto prev = std::prev(it);
        // first is at least 1 here, so first - 1 cannot wrap; adding 5..6 to 1..4 gives 1..6.
        if (prev->second >= first - 1) it = prev;
    }
    // last + 1 would wrap to 0 at UINT32_MAX, hence the separate test.
    while (it != intervals_.end() && (last == UINT32_MAX || it->first <= last + 1)) {
        if (it->first < first) first = it->first;
        if (it->second > last) last = it->second;
        count_ -= uint64_t{it->second} - it->first + 1;
        it = intervals_.erase(it);
    }
    intervals_.emplace(first, last);
    count_ += uint64_t{last} - first + 1;
}

bool BlockSet::Remove(uint32_t n) {
    auto it = intervals_.upper_bound(n);
    if (it == intervals_.begin()) return false;
    --it;
    if (n > it->second) return false;
    const uint32_t first = it->first, last = it->second;
    intervals_.erase(it);
    // Taking 4 from 1..9 leaves 1..3 and 5..9; at an edge just one part stays.
    if (first < n) intervals_.emplace(first, n - 1);
    if (n < last) intervals_.emplace(n + 1, last);
    --count_;
    return true;
}

bool BlockSet::Contains(uint32_t n) const {
    auto it = intervals_.upper_bound(n);
    return it != intervals_.begin() && n <= std::prev(it)->second;
}

uint32_t BlockSet::NextFrom(uint32_t n) const {
    if (n == 0) n = 1;
    auto it = intervals_.upper_bound(n);
    if (it != intervals_.begin() && n <= std::prev(it)->second) return n;
    return it == intervals_.end() ? 0 : it->first;
}

}  // namespace filexfer
