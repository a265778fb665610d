/*
 * Guards an ordered list of user ids with one mutex held throughout each method, so other threads
 * see the list before or after a change; Snapshot copies it out for use without the lock.
 */
#include "meeting/FloorHolders.h"

#include <algorithm>

void FloorHolders::Add(uint32_t user) {
    std::lock_guard<std::mutex> g(lock_);
    users_.push_back(user);
}

void FloorHolders::Remove(uint32_t user) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = std::find(users_.begin(), users_.end(), user);
    if (it != users_.end()) users_.erase(it);
}

void FloorHolders::Clear() {
    std::lock_guard<std::mutex> g(lock_);
    users_.clear();
}

bool FloorHolders::Contains(uint32_t user) const {
    std::lock_guard<std::mutex> g(lock_);
    return std::find(users_.begin(), users_.end(), user) != users_.end();
}

void FloorHolders::Replace(const uint32_t* ids, uint32_t count) {
    std::lock_guard<std::mutex> g(lock_);
    // A null ids gives an empty range whatever count says, so the list ends up empty.
    users_.assign(ids, ids + (ids ? count : 0));
}

std::vector<uint32_t> FloorHolders::Snapshot() const {
    std::lock_guard<std::mutex> g(lock_);
    return users_;
}
