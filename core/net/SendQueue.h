#pragma once
// The meeting connection's send queue: a min-heap on (priority, push sequence) with its own lock, so that
// the smaller priority leaves first and equal priorities leave in the order they were pushed.
// SendQueueBytes mirrors the bytes waiting in it for media senders that throttle themselves.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Bytes waiting in the meeting connection's send queue; read without a lock as a throttle hint.
extern std::atomic<uint32_t> SendQueueBytes;

class SendQueue {
public:
    using Block = std::unique_ptr<uint8_t[]>;
    struct Popped {
        Block block;
        uint32_t length = 0;
    };

    // mirror, when given, is kept equal to TotalBytes() after every push and pop.
    explicit SendQueue(std::atomic<uint32_t>* mirror = nullptr) : mirror_(mirror) {}

    // Queues a block of length bytes; returns the queue's byte total after the push.
    uint32_t Push(Block block, uint32_t length, int32_t priority);
    // Takes the entry with the smallest (priority, sequence); false when the queue is empty.
    bool Pop(Block* block, uint32_t* length);
    // Waits until an entry can be popped (true, popped) or Wake is called (false).
    bool WaitPop(Block* block, uint32_t* length);
    // As WaitPop, then goes on taking entries in pop order into out while there are any, up to maxCount
    // entries and maxBytes in all (the first entry is taken whatever its size). The number taken; 0 once
    // Wake was called.
    size_t WaitPopSome(Popped* out, size_t maxCount, uint32_t maxBytes);
    // Releases WaitPop callers for good; later WaitPop calls return false at once when empty.
    void Wake();
    // Frees every queued block.
    void Clear();

    size_t Count() const;
    uint32_t TotalBytes() const;

private:
    struct Entry {
        int32_t priority;
        uint32_t sequence;
        uint32_t length;
        Block block;
    };
    // Heap order: true when a must come after b.
    static bool Later(const Entry& a, const Entry& b) {
        return a.priority != b.priority ? a.priority > b.priority : a.sequence > b.sequence;
    }
    bool PopLocked(Block* block, uint32_t* length);
    void Publish() {
        if (mirror_) mirror_->store(total_);
    }

    mutable std::mutex lock_;
    std::condition_variable ready_;
    std::vector<Entry> heap_;
    uint32_t pushes_ = 0;
    uint32_t total_ = 0;
    bool woken_ = false;
    std::atomic<uint32_t>* mirror_;
};
