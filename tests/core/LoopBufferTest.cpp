/*
 * Checks a byte ring that grows by doubling, mostly by comparing what comes out with what went in
 * and by watching its count and capacity. The storage is never completely full: a write must be
 * smaller than the free space, otherwise the ring grows first. Single cases pin down wrapping,
 * growth, refusal and shrinking; a random run against a deque then mixes the operations, and a
 * two-thread run checks that whole runs arrive in order.
 */
#include "base/LoopBuffer.h"

#include <gtest/gtest.h>

#include <deque>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace {

// The values wrap after 255, so long runs repeat every 256 bytes. Different first values help tell
// neighbouring runs apart.
std::vector<uint8_t> Bytes(size_t n, uint8_t first) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

// A failed read is reported but does not end the test; the caller then gets the zero-filled
// vector. n must not be negative, as it sizes the vector.
std::vector<uint8_t> ReadN(CLoopBuffer& ring, int32_t n) {
    std::vector<uint8_t> out(static_cast<size_t>(n));
    EXPECT_EQ(ring.Read(out.data(), n), 0);
    return out;
}

TEST(LoopBuffer, WriteOfExactlyTheFreeBytesDoublesFirst) {
    CLoopBuffer ring(16);
    auto a = Bytes(16, 0);
    ASSERT_EQ(ring.Write(a.data(), 15), 0);  // 15 < 16: fits
    EXPECT_EQ(ring.Capacity(), 16);
    ASSERT_EQ(ring.Write(a.data(), 1), 0);  // 1 is not less than the 1 free byte
    EXPECT_EQ(ring.Capacity(), 32);
    EXPECT_EQ(ring.Count(), 16);
    auto back = ReadN(ring, 16);
    std::vector<uint8_t> expected(a.begin(), a.begin() + 15);
    expected.push_back(a[0]);
    EXPECT_EQ(back, expected);
}

TEST(LoopBuffer, DoublingKeepsQueuedBytesInOrder) {
    CLoopBuffer ring;
    // The default capacity is 20480. After 15000 in and 10000 out, 5480 more bring the write
    // position to 20480, which wraps to 0. With 5000 + 5480 = 10480 bytes queued, 10000 are free,
    // so the third run forces the growth while the data starts in the middle of the storage.
    auto first = Bytes(15000, 1), second = Bytes(5480, 77), third = Bytes(10000, 200);
    ASSERT_EQ(ring.Write(first.data(), 15000), 0);
    ReadN(ring, 10000);
    ASSERT_EQ(ring.Write(second.data(), 5480), 0);  // ends exactly at the end of the storage
    ASSERT_EQ(ring.Write(third.data(), 10000), 0);  // 10,000 is not less than the 10,000 free bytes
    EXPECT_EQ(ring.Capacity(), 40960);
    auto all = ReadN(ring, 20480);
    std::vector<uint8_t> expected(first.begin() + 10000, first.end());
    expected.insert(expected.end(), second.begin(), second.end());
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(all, expected);
    EXPECT_EQ(ring.Count(), 0);
}

TEST(LoopBuffer, RunsEndingAtTheStorageEndWrapToZero) {
    CLoopBuffer ring(16);
    auto a = Bytes(10, 0), b = Bytes(6, 50), c = Bytes(4, 90);
    ring.Write(a.data(), 10);
    ReadN(ring, 10);
    ring.Write(b.data(), 6);  // write position 10 + 6 = 16 -> 0
    ring.Write(c.data(), 4);  // lands at the start
    EXPECT_EQ(ring.Capacity(), 16);
    EXPECT_EQ(ReadN(ring, 6), b);  // read position 10 + 6 -> 0
    EXPECT_EQ(ReadN(ring, 4), c);
}

TEST(LoopBuffer, ShortReadsAndSkipsFailWithoutChange) {
    CLoopBuffer ring(16);
    auto a = Bytes(5, 9);
    uint8_t out[8] = {};
    EXPECT_EQ(ring.Read(out, 0), 0);
    EXPECT_EQ(ring.Skip(0), 0);
    ring.Write(a.data(), 5);
    // Read is all or nothing: asking for 6 of 5 bytes fails and takes none of them.
    EXPECT_EQ(ring.Read(out, 6), -1);
    EXPECT_EQ(ring.Skip(6), -1);
    EXPECT_EQ(ring.Read(out, -1), -1);
    EXPECT_EQ(ring.Count(), 5);
    EXPECT_EQ(ring.Skip(2), 0);
    EXPECT_EQ(ReadN(ring, 3), std::vector<uint8_t>(a.begin() + 2, a.end()));
}

TEST(LoopBuffer, ResetKeepsGrownCapacity) {
    CLoopBuffer ring(16);
    auto a = Bytes(40, 0);
    ring.Write(a.data(), 40);
    // 16 doubles to 32 and then to 64, the first size larger than 40.
    EXPECT_EQ(ring.Capacity(), 64);
    EXPECT_EQ(ring.Reset(), 0);
    EXPECT_EQ(ring.Count(), 0);
    EXPECT_EQ(ring.Capacity(), 64);
}

TEST(LoopBuffer, GrowthPastTheBoundIsRefusedWithoutCorruption) {
    // Starts at half the bound, so one doubling would still be allowed. The oversized run cannot
    // fit even then, and the ring must find that out before it touches its storage.
    CLoopBuffer ring(CLoopBuffer::kMaxCapacity / 2);
    auto a = Bytes(100, 3);
    ASSERT_EQ(ring.Write(a.data(), 100), 0);
    // A run that would need more than the bound is refused; what was queued stays intact.
    EXPECT_EQ(ring.Write(a.data(), CLoopBuffer::kMaxCapacity), -1);
    EXPECT_EQ(ring.Write(a.data(), -5), -1);
    // A refused run does not grow the storage either.
    EXPECT_EQ(ring.Capacity(), CLoopBuffer::kMaxCapacity / 2);
    EXPECT_EQ(ring.Count(), 100);
    EXPECT_EQ(ReadN(ring, 100), a);
}

// Mixed operations against std::deque as the model, with a small ring so that wrapping and growth happen
// often.
TEST(LoopBuffer, MatchesADequeOverRandomOperations) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        CLoopBuffer ring(8);
        std::deque<uint8_t> model;
        uint8_t next = 0;
        for (int step = 0; step < 3000; ++step) {
            int op = static_cast<int>(rng() % 10);
            // Lengths run from 0 to 96, far beyond the initial 8 bytes, and include empty runs.
            int32_t n = static_cast<int32_t>(rng() % 97);
            if (op < 4) {
                std::vector<uint8_t> data(static_cast<size_t>(n));
                // The counter carries on across writes, so lost, repeated or reordered bytes show
                // up as a break in the sequence.
                for (auto& b : data) b = next++;
                ASSERT_EQ(ring.Write(data.data(), n), 0);
                model.insert(model.end(), data.begin(), data.end());
            } else if (op < 8) {
                std::vector<uint8_t> out(static_cast<size_t>(n));
                int rc = ring.Read(out.data(), n);
                // A refused read leaves the model untouched, so if the ring had consumed anything
                // the count check below would fail.
                if (static_cast<size_t>(n) > model.size()) {
                    ASSERT_EQ(rc, -1);
                } else {
                    ASSERT_EQ(rc, 0);
                    ASSERT_TRUE(std::equal(out.begin(), out.end(), model.begin())) << "seed " << seed;
                    model.erase(model.begin(), model.begin() + n);
                }
            } else if (op < 9) {
                int rc = ring.Skip(n);
                if (static_cast<size_t>(n) > model.size()) {
                    ASSERT_EQ(rc, -1);
                } else {
                    ASSERT_EQ(rc, 0);
                    model.erase(model.begin(), model.begin() + n);
                }
            } else if (rng() % 20 == 0) {
                ring.Reset();
                model.clear();
            }
            ASSERT_EQ(ring.Count(), static_cast<int32_t>(model.size()));
            // Strictly less, even right after a write: a run equal to the free space grows the
            // ring first.
            ASSERT_LT(ring.Count(), ring.Capacity());
        }
    }
}

TEST(LoopBuffer, OneProducerOneConsumerSeeWholeRunsInOrder) {
    // 64 is not a multiple of 7, so runs regularly straddle the end of the storage.
    CLoopBuffer ring(64);
    constexpr int kRuns = 20000;
    std::thread producer([&] {
        for (int i = 0; i < kRuns; ++i) {
            uint8_t run[7];
            for (int k = 0; k < 7; ++k) run[k] = static_cast<uint8_t>(i + k);
            ring.Write(run, 7);
        }
    });
    int got = 0;
    while (got < kRuns) {
        uint8_t run[7];
        // A failed read takes nothing, so trying again cannot lose part of a run.
        if (ring.Read(run, 7) != 0) {
            std::this_thread::yield();
            continue;
        }
        for (int k = 0; k < 7; ++k) ASSERT_EQ(run[k], static_cast<uint8_t>(got + k));
        ++got;
    }
    producer.join();
}

TEST(LoopBuffer, EmptyRunsAreNoOpsAndADrainedRingGivesItsGrowthBack) {
    CLoopBuffer ring(16);
    EXPECT_EQ(ring.Write(nullptr, 0), 0);  // no null pointer reaches memcpy, even for no bytes
    EXPECT_EQ(ring.Write(nullptr, 1), -1);
    EXPECT_EQ(ring.Count(), 0);
    auto a = Bytes(100000, 1);
    ASSERT_EQ(ring.Write(a.data(), 100000), 0);
    EXPECT_GT(ring.Capacity(), 100000);
    // Leaves a single byte queued, which is enough to keep the grown storage.
    EXPECT_EQ(ReadN(ring, 99999), std::vector<uint8_t>(a.begin(), a.end() - 1));
    EXPECT_GT(ring.Capacity(), 100000);  // not yet drained
    uint8_t rest[4] = {};
    // ReadSome hands over what is there, 1 byte of the 4 asked for, where Read would refuse.
    // Taking the last byte brings the capacity back to the initial 16.
    EXPECT_EQ(ring.ReadSome(rest, 4), 1);
    EXPECT_EQ(rest[0], a.back());
    EXPECT_EQ(ring.Capacity(), 16);
    // The smaller storage works as before.
    auto b = Bytes(40, 5);
    ASSERT_EQ(ring.Write(b.data(), 40), 0);
    EXPECT_EQ(ReadN(ring, 40), b);
}

}  // namespace
