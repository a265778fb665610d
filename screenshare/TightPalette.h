#pragma once
// The colour table of one Tight sub-rectangle: up to 256 pixel values with their counts, kept sorted by
// count (largest first), found through a 256-slot hash of chains.
#include <array>
#include <cstdint>

class TightPalette {
public:
    // Empties the table; `maxColours` bounds how many colours it may take (never more than 256).
    void Reset(int maxColours);
    // Adds `count` pixels of `value`; false (and the table counts as failed) when a new colour does not fit.
    bool Insert(uint32_t value, int count, int bytesPerPixel);
    // The entry index of a value that is in the table.
    int Lookup(uint32_t value, int bytesPerPixel) const;

    int Size() const { return size_; }
    uint32_t Value(int index) const { return nodes_[entries_[index].node].value; }

private:
    struct Node {
        int next = -1;
        int index = 0;
        uint32_t value = 0;
    };
    struct Entry {
        int node = 0;
        int count = 0;
    };
    static int Hash(uint32_t value, int bytesPerPixel) {
        return int((bytesPerPixel == 2 ? (value >> 8) + value : (value >> 16) + (value >> 8)) & 0xFF);
    }
    void Place(int index, const Entry& entry) {
        entries_[index] = entry;
        nodes_[entry.node].index = index;
    }

    std::array<Entry, 256> entries_{};
    std::array<int, 256> hash_{};
    std::array<Node, 256> nodes_{};
    int size_ = 0;
    int maxColours_ = 0;
};
