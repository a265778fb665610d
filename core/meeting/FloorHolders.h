#pragma once
// The users who hold the floor of the current meeting, in the order they were given it, under a lock of
// its own.
#include <cstdint>
#include <mutex>
#include <vector>

class FloorHolders {
public:
    // No check for duplicates.
    void Add(uint32_t user);
    // Removes the first occurrence.
    void Remove(uint32_t user);
    void Clear();
    bool Contains(uint32_t user) const;
    // Empties the list and fills it with ids in order.
    void Replace(const uint32_t* ids, uint32_t count);
    std::vector<uint32_t> Snapshot() const;

private:
    mutable std::mutex lock_;
    std::vector<uint32_t> users_;
};
