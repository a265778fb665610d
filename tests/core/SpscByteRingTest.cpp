/*
 * Tests a byte ring for one writer and one reader, first against a simple model on one thread,
 * then with two real threads. Bytes follow a running pattern, so a lost, repeated or misplaced
 * byte shows as a wrong value. Both ways of use are mixed: whole copies that succeed or fail as
 * one, and spans that are filled or read in place and then confirmed with Commit or Consume.
 */
#include "base/SpscByteRing.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <thread>
#include <vector>

namespace {

// Every operation against std::deque as the model, on a small ring so that runs wrap around its end.
TEST(SpscByteRing, MatchesADequeOverRandomOperations) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // 13 is rounded up to 16. Requests of up to 19 bytes can therefore exceed even an empty
        // ring, which exercises the refusals.
        SpscByteRing ring(13);
        ASSERT_EQ(ring.Capacity(), 16u);
        std::deque<uint8_t> model;
        // Wraps at 256, far above the 16 bytes the ring can hold, so bytes in the ring at the same
        // time all differ.
        uint8_t next = 0;
        for (int step = 0; step < 4000; ++step) {
            const size_t n = rng() % 20;
            const size_t room = ring.Capacity() - model.size();
            switch (rng() % 6) {
                case 0: {  // copy in, all or nothing
                    std::vector<uint8_t> in(n);
                    for (auto& b : in) b = next++;
                    ASSERT_EQ(ring.Write(in.data(), n), n <= room);
                    // A refused write adds nothing, so the counter goes back by n and the next
                    // bytes continue the sequence without a gap.
                    if (n <= room)
                        model.insert(model.end(), in.begin(), in.end());
                    else
                        next = static_cast<uint8_t>(next - n);
                    break;
                }
                case 1: {  // fill in place: one piece, never more than the free room
                    // The span may be shorter than the free room when that room wraps round the
                    // end of the storage, but it may be empty only when the ring is full.
                    const SpscByteRing::Span span = ring.WriteSpan();
                    ASSERT_LE(span.length, room);
                    ASSERT_TRUE(span.length > 0 || room == 0);
                    const size_t k = std::min(n, span.length);
                    for (size_t i = 0; i < k; ++i) model.push_back(span.data[i] = next++);
                    ring.Commit(k);
                    break;
                }
                case 2: {  // copy out, all or nothing
                    std::vector<uint8_t> out(n);
                    ASSERT_EQ(ring.Read(out.data(), n), n <= model.size());
                    // After a refusal the model is left alone; the count check below the switch
                    // then proves that the ring kept its bytes.
                    if (n > model.size()) break;
                    ASSERT_TRUE(std::equal(out.begin(), out.end(), model.begin()));
                    model.erase(model.begin(), model.begin() + static_cast<long>(n));
                    break;
                }
                case 3: {  // read in place from an offset, then consume
                    const size_t offset = model.empty() ? 0 : rng() % model.size();
                    const SpscByteRing::Span span = ring.ReadSpan(offset);
                    ASSERT_LE(span.length, model.size() - offset);
                    ASSERT_TRUE(span.length > 0 || model.size() == offset);
                    ASSERT_TRUE(std::equal(span.data, span.data + span.length,
                                           model.begin() + static_cast<long>(offset)));
                    // Consume takes bytes from the front, not from the offset just read, so k is
                    // bounded by the whole content and not by the span.
                    const size_t k = std::min(n, model.size());
                    ring.Consume(k);
                    model.erase(model.begin(), model.begin() + static_cast<long>(k));
                    break;
                }
                case 4: {  // a copy across the end of the storage
                    if (model.empty()) break;
                    const size_t offset = rng() % model.size();
                    const size_t k = std::min(n, model.size() - offset);
                    std::vector<uint8_t> out(k);
                    // Peek leaves the content in place and gives no result to test, so the range
                    // must lie within the stored bytes: offset + k is at most the count.
                    ring.Peek(offset, out.data(), k);
                    ASSERT_TRUE(
                        std::equal(out.begin(), out.end(), model.begin() + static_cast<long>(offset)));
                    break;
                }
                default: {  // the writer takes its last bytes back
                    // Only bytes still in the ring can be taken back. One thread plays both sides
                    // here, so no reader can be using them.
                    const size_t k = std::min(n, model.size());
                    ring.Unwrite(k);
                    model.erase(model.end() - static_cast<long>(k), model.end());
                    next = static_cast<uint8_t>(next - k);
                    break;
                }
            }
            ASSERT_EQ(ring.Count(), model.size());
        }
    }
}

// One thread fills the ring in place and one empties it, both in runs of varying size: every byte arrives
// once and in order (ThreadSanitizer checks the hand-over of the bytes).
TEST(SpscByteRing, OneWriterOneReaderInPlaceSeeEveryByteInOrder) {
    SpscByteRing ring(256);
    constexpr size_t kTotal = 3'000'000;
    std::thread writer([&] {
        std::mt19937 rng(7);
        for (size_t sent = 0; sent < kTotal;) {
            const SpscByteRing::Span span = ring.WriteSpan();
            if (span.length == 0) {
                std::this_thread::yield();
                continue;
            }
            const size_t k = std::min({span.length, kTotal - sent, size_t{1} + rng() % 100});
            // 7 is odd, so 256 positions in a row give 256 different values, and a shift of less
            // than 256 bytes is noticed.
            for (size_t i = 0; i < k; ++i) span.data[i] = static_cast<uint8_t>((sent + i) * 7);
            // Commit comes after the bytes are stored, as it is what lets the reader see them.
            ring.Commit(k);
            sent += k;
        }
    });
    size_t got = 0;
    bool inOrder = true;
    // Turns alternate between reading in place and copying five bytes. The turn advances after a
    // refused copy too; otherwise a tail of fewer than five bytes would never be collected.
    for (int turn = 0; got < kTotal; ++turn) {
        if (turn % 2 == 0) {
            const SpscByteRing::Span span = ring.ReadSpan();
            for (size_t i = 0; i < span.length; ++i)
                inOrder &= span.data[i] == static_cast<uint8_t>((got + i) * 7);
            ring.Consume(span.length);
            got += span.length;
        } else {
            uint8_t run[5];
            if (!ring.Read(run, 5)) continue;
            for (size_t i = 0; i < 5; ++i) inOrder &= run[i] == static_cast<uint8_t>((got + i) * 7);
            got += 5;
        }
    }
    // The writer uses the local ring, so it must have ended before the ring goes away.
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(got, kTotal);
    EXPECT_EQ(ring.Count(), 0u);
}

}  // namespace
