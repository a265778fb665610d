/*
 * Push and the pop methods share one vector, kept as a binary heap under lock_, with total_
 * changed in step. A push wakes one waiter; WaitPopSome sleeps until there is an entry or Wake was
 * called, then takes its whole batch under one hold of the lock, so no other pop gets in between.
 * The mirror is stored under the same lock, so its values follow the order of the changes.
 */
#include "net/SendQueue.h"

#include <algorithm>

std::atomic<uint32_t> SendQueueBytes{0};

uint32_t SendQueue::Push(Block block, uint32_t length, int32_t priority) {
    std::lock_guard<std::mutex> g(lock_);
    heap_.push_back(Entry{priority, ++pushes_, length, std::move(block)});
    // The standard heap keeps its greatest element in front; with Later as the order, that is the
    // entry due first.
    std::push_heap(heap_.begin(), heap_.end(), Later);
    total_ += length;
    Publish();
    ready_.notify_one();
    return total_;
}

bool SendQueue::PopLocked(Block* block, uint32_t* length) {
    if (heap_.empty()) return false;
    // Moves the first entry to the back, where its block can be moved out before the entry is
    // removed.
    std::pop_heap(heap_.begin(), heap_.end(), Later);
    Entry& e = heap_.back();
    *block = std::move(e.block);
    *length = e.length;
    total_ -= e.length;
    heap_.pop_back();
    Publish();
    return true;
}

bool SendQueue::Pop(Block* block, uint32_t* length) {
    std::lock_guard<std::mutex> g(lock_);
    return PopLocked(block, length);
}

bool SendQueue::WaitPop(Block* block, uint32_t* length) {
    Popped entry;
    if (WaitPopSome(&entry, 1, 0) == 0) return false;
    *block = std::move(entry.block);
    *length = entry.length;
    return true;
}

size_t SendQueue::WaitPopSome(Popped* out, size_t maxCount, uint32_t maxBytes) {
    std::unique_lock<std::mutex> g(lock_);
    ready_.wait(g, [this] { return woken_ || !heap_.empty(); });
    // Wake takes precedence over queued entries: they stay in the heap, and Pop can still take
    // them.
    if (woken_) return 0;
    size_t n = 0;
    for (uint32_t bytes = 0; n < maxCount && !heap_.empty(); ++n) {
        // With maxBytes 100 and entries of 60 and 50 only the first is taken, as 110 is too much.
        // The 64-bit sum cannot wrap.
        if (n > 0 && uint64_t{bytes} + heap_.front().length > maxBytes) break;
        PopLocked(&out[n].block, &out[n].length);
        bytes += out[n].length;
    }
    return n;
}

void SendQueue::Wake() {
    std::lock_guard<std::mutex> g(lock_);
    woken_ = true;
    ready_.notify_all();
}

void SendQueue::Clear() {
    std::lock_guard<std::mutex> g(lock_);
    heap_.clear();
    total_ = 0;
    Publish();
}

size_t SendQueue::Count() const {
    std::lock_guard<std::mutex> g(lock_);
    return heap_.size();
}

uint32_t SendQueue::TotalBytes() const {
    std::lock_guard<std::mutex> g(lock_);
    return total_;
}
