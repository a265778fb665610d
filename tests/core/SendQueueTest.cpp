/*
 * Feeds the send queue blocks that each carry their own number as their one byte, then reads those
 * numbers back to see the order in which the queue gives them out. The length passed with a block
 * is only a figure the queue accounts for, so it can be far above the one byte stored. Popping is
 * checked without waiting, waiting for a push or a wake, and waiting for a batch.
 */
#include "net/SendQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

SendQueue::Block Tagged(uint8_t tag) {
    SendQueue::Block b(new uint8_t[1]);
    b[0] = tag;
    return b;
}

TEST(SendQueue, SmallerPriorityFirstThenPushOrder) {
    std::atomic<uint32_t> mirror{0};
    SendQueue q(&mirror);
    // Lengths run from 10 to 14, so the running total goes 10, 21, 33, 46, 60. Tags 0, 2 and 4
    // have priority 1 and leave before tags 1 and 3.
    const int priorities[] = {1, 2, 1, 2, 1};
    uint32_t total = 0;
    for (uint8_t i = 0; i < 5; ++i) {
        total += 10u + i;
        EXPECT_EQ(q.Push(Tagged(i), 10u + i, priorities[i]), total);
        EXPECT_EQ(mirror.load(), total);
    }
    std::vector<int> order;
    SendQueue::Block b;
    uint32_t length = 0;
    while (q.Pop(&b, &length)) {
        order.push_back(b[0]);
        EXPECT_EQ(length, 10u + b[0]);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 2, 4, 1, 3}));
    EXPECT_EQ(mirror.load(), 0u);
    EXPECT_EQ(q.Count(), 0u);
}

TEST(SendQueue, ManyInterleavedPushesKeepTheOrderWithinAPriority) {
    SendQueue q;
    // Tags stay below 256, so each fits its byte and the reader can work the priority out again
    // from the tag: tag 5 gives 35 % 3 = 2.
    for (int i = 0; i < 200; ++i) q.Push(Tagged(static_cast<uint8_t>(i)), 1, (i * 7) % 3);
    int lastPriority = -1, lastTag = -1;
    SendQueue::Block b;
    uint32_t length;
    while (q.Pop(&b, &length)) {
        const int tag = b[0];
        const int priority = (tag * 7) % 3;
        ASSERT_GE(priority, lastPriority);
        if (priority == lastPriority) {
            EXPECT_GT(tag, lastTag);
        }
        lastPriority = priority;
        lastTag = tag;
    }
}

TEST(SendQueue, WaitPopReturnsOnPushAndOnWake) {
    SendQueue q;
    std::thread pusher([&] { q.Push(Tagged(5), 3, 1); });
    SendQueue::Block b;
    uint32_t length = 0;
    EXPECT_TRUE(q.WaitPop(&b, &length));
    EXPECT_EQ(b[0], 5);
    pusher.join();
    // The queue is empty again here, so only Wake can end the next wait. The waker may run before
    // that wait begins, in which case the wake has to be remembered or the test would hang.
    std::thread waker([&] { q.Wake(); });
    EXPECT_FALSE(q.WaitPop(&b, &length));
    waker.join();
}

// A batch takes entries in pop order and stops at the count or byte limit; the first entry goes even when
// it alone is above the byte limit.
TEST(SendQueue, WaitPopSomeTakesABatchInPopOrderWithinItsLimits) {
    struct Case {
        size_t maxCount;
        uint32_t maxBytes;
        std::vector<int> firstBatch;
    };
    const Case cases[] = {
        {8, 1000, {1, 3, 0, 2}},  // everything
        {3, 1000, {1, 3, 0}},     // count limit
        {8, 60, {1, 3}},          // byte limit: 20 + 40, the next 10 would make 70
        {8, 5, {1}},              // the first entry alone is above the limit
    };
    for (const auto& c : cases) {
        SendQueue q;
        const uint32_t lengths[] = {10, 20, 30, 40};
        const int priorities[] = {2, 1, 2, 1};
        for (uint8_t i = 0; i < 4; ++i) q.Push(Tagged(i), lengths[i], priorities[i]);
        std::vector<SendQueue::Popped> out(c.maxCount);
        const size_t n = q.WaitPopSome(out.data(), c.maxCount, c.maxBytes);
        std::vector<int> order;
        uint32_t bytes = 0;
        for (size_t i = 0; i < n; ++i) {
            order.push_back(out[i].block[0]);
            EXPECT_EQ(out[i].length, lengths[out[i].block[0]]);
            bytes += out[i].length;
        }
        EXPECT_EQ(order, c.firstBatch) << "count " << c.maxCount << ", bytes " << c.maxBytes;
        EXPECT_EQ(q.TotalBytes(), 100u - bytes);
        EXPECT_EQ(q.Count(), 4u - n);
    }
}

}  // namespace
