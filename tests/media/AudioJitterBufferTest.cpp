// The jitter buffer's pull rules with a stub decoder whose blocks carry the packet number (so the test
// sees which packet was played): order, late and duplicate packets, gaps, pauses, floods, a new sender
// and muting.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AudioJitterBuffer.h"

namespace {

constexpr int16_t kConcealed = -1;
constexpr int16_t kSilence = 0;

// A frame's first two bytes are the sample value of the whole block; concealment gives kConcealed.
class NumberDecoder final : public BlockDecoder {
public:
    int Decode(short* out, const unsigned char* frame, int mode) override {
        const short value = mode == 1 ? static_cast<short>(frame[0] | frame[1] << 8) : kConcealed;
        for (int i = 0; i < 160; ++i) out[i] = value;
        return 160;
    }
};

class JitterPull : public ::testing::Test {
protected:
    void SetUp() override { AudioJitterBuffer::QuietRun() = 0; }

    // Packet n of user 7; loud ones carry 1000 + n, quiet ones carry 0.
    void Push(uint32_t n, bool loud = true, uint32_t user = 7) {
        uint8_t d[54] = {};
        d[0] = 100;
        d[2] = 5;  // meeting, low half
        std::memcpy(d + 4, &user, 4);
        std::memcpy(d + 10, &n, 4);
        const int16_t value = loud ? static_cast<int16_t>(1000 + n) : 0;
        std::memcpy(d + 15, &value, 2);
        buffer.Push(d, sizeof d);
    }
    void PushRange(uint32_t from, uint32_t to, bool loud = true) {
        for (uint32_t n = from; n <= to; ++n) Push(n, loud);
    }
    int16_t Pull() {
        int16_t block[160];
        std::fill(block, block + 160, int16_t{12345});
        buffer.Pull(block);
        EXPECT_EQ(block[0], block[159]);
        return block[0];
    }
    // Plays 1 .. n loudly, so that nextId is n and the speaker is talking.
    void Talk(uint32_t n) {
        for (uint32_t i = 1; i <= n; ++i) {
            Push(i);
            ASSERT_EQ(Pull(), static_cast<int16_t>(1000 + i));
        }
    }

    AudioJitterBuffer buffer{std::make_unique<NumberDecoder>()};
};

TEST_F(JitterPull, WhileTalkingPacketsArePutBackInOrderAndLateOnesNeverPlay) {
    Talk(2);
    Push(5);
    Push(3);
    Push(4);
    Push(2);  // late: nextId is 2
    Push(1);
    EXPECT_EQ(Pull(), 1003);
    EXPECT_EQ(Pull(), 1004);
    EXPECT_EQ(Pull(), 1005);
    EXPECT_EQ(Pull(), kSilence);
    EXPECT_EQ(buffer.Queued(), 0u);
    // A duplicate of a packet already played is dropped, not played twice.
    Push(6);
    Push(6);
    EXPECT_EQ(Pull(), 1006);
    EXPECT_EQ(Pull(), kSilence);
}

TEST_F(JitterPull, GapsAreConcealedOnePerPullOrGivenUpAtOnceWhenTheQueueIsLong) {
    struct Case {
        uint32_t from, to;           // queued after nextId 8
        std::vector<int16_t> pulls;  // what the next pulls give
        uint32_t nextIdAfterFirst;
    } cases[] = {
        {10, 11, {kConcealed, 1010, 1011}, 9},
        {10, 21, {kConcealed, 1010, 1011}, 9},              // 12 queued: nextId jumps to head - 1 = 9 too
        {15, 26, {kConcealed, 1015, 1016}, 14},             // 12 queued: all of the gap given up
        {15, 25, {kConcealed, kConcealed, kConcealed}, 9},  // 11 queued: one per pull
    };
    for (const Case& c : cases) {
        buffer.Reset();
        AudioJitterBuffer::QuietRun() = 0;
        Talk(8);
        PushRange(c.from, c.to);
        for (size_t i = 0; i < c.pulls.size(); ++i) {
            EXPECT_EQ(Pull(), c.pulls[i]) << c.from << ".." << c.to << " pull " << i;
            if (i == 0) {
                EXPECT_EQ(buffer.NextId(), c.nextIdAfterFirst);
            }
        }
    }
}

TEST_F(JitterPull, ANewStreamIsConcealedUntilTwelvePacketsWaitThenJumpsToItsFirst) {
    PushRange(500, 505);
    EXPECT_EQ(Pull(), kConcealed);
    EXPECT_EQ(buffer.NextId(), 1u);
    PushRange(506, 511);
    EXPECT_EQ(Pull(), kConcealed);
    EXPECT_EQ(buffer.NextId(), 499u);
    EXPECT_EQ(Pull(), 1500);
}

TEST_F(JitterPull, DuringAPausePlayIsHeldUntilMoreThanEighteenWait) {
    Talk(2);
    PushRange(3, 12, false);  // ten quiet packets
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Pull(), kSilence);
    EXPECT_EQ(buffer.Queued(), 8u);  // three quiet blocks made the pause; the rest are held
    EXPECT_EQ(buffer.NextId(), 4u);
    EXPECT_EQ(Pull(), kSilence);
    EXPECT_EQ(buffer.Queued(), 8u);
    PushRange(13, 23, false);     // 19 queued: consumed again
    EXPECT_EQ(Pull(), kSilence);  // a quiet packet plays as its (quiet) block
    EXPECT_EQ(buffer.NextId(), 5u);
}

TEST_F(JitterPull, AFloodDuringAPauseIsShortenedTwoPacketsPerPull) {
    Talk(2);
    PushRange(3, 5, false);
    for (int i = 0; i < 3; ++i) Pull();  // the pause begins: quiet run 3
    ASSERT_EQ(buffer.NextId(), 4u);
    PushRange(6, 44, false);  // 40 queued (5 .. 44)
    ASSERT_EQ(buffer.Queued(), 40u);
    std::vector<size_t> queued;
    for (int i = 0; i < 5; ++i) {
        Pull();
        queued.push_back(buffer.Queued());
    }
    EXPECT_EQ(queued, (std::vector<size_t>{38, 36, 35, 34, 33}));
}

TEST_F(JitterPull, DuplicatesAndGapsInAFloodDoNotDesynchroniseTheBuffer) {
    Talk(2);
    PushRange(3, 5, false);
    for (int i = 0; i < 3; ++i) Pull();
    // 40 queued with a duplicate of the wanted packet and a gap right after it.
    Push(5, false);
    PushRange(8, 45, false);
    ASSERT_EQ(buffer.Queued(), 40u);
    Pull();  // plays 5; the duplicate is late and 6 is missing: no second packet is taken
    EXPECT_EQ(buffer.NextId(), 5u);
    EXPECT_EQ(buffer.Queued(), 38u);
    Pull();  // the gap, 38 queued: given up at once
    EXPECT_EQ(buffer.NextId(), 7u);
    Pull();  // 8, then 9 as the second of the flood
    EXPECT_EQ(buffer.NextId(), 9u);
}

TEST_F(JitterPull, ANewSenderEmptiesTheBufferAndMutingIgnoresPushes) {
    Talk(2);
    PushRange(3, 6);
    Push(900, true, 8);  // another user
    EXPECT_EQ(buffer.Queued(), 1u);
    EXPECT_EQ(buffer.NextId(), 0u);
    buffer.SetMuted(true);
    EXPECT_EQ(buffer.Queued(), 0u);
    PushRange(1, 3);
    EXPECT_EQ(buffer.Queued(), 0u);
    EXPECT_EQ(Pull(), kSilence);
    buffer.SetMuted(false);
    uint8_t shortData[53] = {};
    buffer.Push(shortData, sizeof shortData);
    EXPECT_EQ(buffer.Queued(), 0u);
}

}  // namespace
