/*
 * Counts colours in two linked arrays: nodes stay put and form the hash chains, while entries move
 * to keep the counts in falling order, and each node records its entry's index. Reset must come
 * first, and an index from Lookup holds only until the next Insert.
 */
#include "TightPalette.h"

#include <algorithm>

void TightPalette::Reset(int maxColours) {
    hash_.fill(-1);
    size_ = 0;
    maxColours_ = std::min(maxColours, 256);
}

bool TightPalette::Insert(uint32_t value, int count, int bytesPerPixel) {
    const int slot = Hash(value, bytesPerPixel);
    for (int n = hash_[slot]; n >= 0; n = nodes_[n].next) {
        if (nodes_[n].value != value) continue;
        int i = nodes_[n].index;
        const int total = entries_[i].count + count;
        // With counts 5, 3, 2, adding 4 to the last gives 6, which moves to the front: 6, 5, 3.
        for (; i > 0 && entries_[i - 1].count < total; --i) Place(i, entries_[i - 1]);
        Place(i, Entry{n, total});
        return true;
    }
    if (size_ >= maxColours_) {
        // The chains still hold the old nodes, so Reset is needed before the table is used again.
        size_ = 0;
        return false;
    }
    int i = size_;
    for (; i > 0 && entries_[i - 1].count < count; --i) Place(i, entries_[i - 1]);
    const int n = size_;
    nodes_[n].value = value;
    nodes_[n].next = -1;
    // Appended at the end of its chain.
    int* link = &hash_[slot];
    while (*link >= 0) link = &nodes_[*link].next;
    *link = n;
    Place(i, Entry{n, count});
    ++size_;
    return true;
}

int TightPalette::Lookup(uint32_t value, int bytesPerPixel) const {
    for (int n = hash_[Hash(value, bytesPerPixel)]; n >= 0; n = nodes_[n].next)
        if (nodes_[n].value == value) return nodes_[n].index;
    return 0;
}
