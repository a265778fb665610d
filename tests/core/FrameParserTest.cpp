#include "net/FrameParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "support/NetPeers.h"

namespace {

using testnet::Bytes;
using testnet::Frame;

Bytes LengthWord(uint32_t n) {
    return {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
}

struct Fixture {
    FrameParser parser;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(FrameParser::kMaxFrame);
    void Feed(const Bytes& b) { ASSERT_TRUE(parser.Write(b.data(), b.size())); }
    // Every frame that is whole now.
    std::vector<Bytes> Drain() {
        std::vector<Bytes> out;
        for (int n; (n = parser.Next(buffer.data())) > 0;)
            out.emplace_back(buffer.begin(), buffer.begin() + n);
        return out;
    }
    // The same, taken up to max at a time; max 0 takes them one by one through Next.
    std::vector<Bytes> Drain(int max) {
        if (max == 0) return Drain();
        std::vector<Bytes> out;
        std::vector<FrameParser::Frame> frames(static_cast<size_t>(max));
        for (int n; (n = parser.TakeSome(frames.data(), max)) > 0;) {
            EXPECT_LE(n, max);
            for (int i = 0; i < n; ++i) out.emplace_back(frames[i].data, frames[i].data + frames[i].length);
        }
        return out;
    }
};

TEST(FrameParser, LengthWordThenBodyInThreePiecesGivesOneFrame) {
    Fixture f;
    const Bytes frame = Frame(1, Bytes(100, 7));
    f.Feed(Bytes(frame.begin(), frame.begin() + 4));
    EXPECT_TRUE(f.Drain().empty());
    EXPECT_EQ(f.parser.PendingLength(), 108u);
    f.Feed(Bytes(frame.begin() + 4, frame.begin() + 40));
    EXPECT_TRUE(f.Drain().empty());
    f.Feed(Bytes(frame.begin() + 40, frame.begin() + 90));
    EXPECT_TRUE(f.Drain().empty());
    f.Feed(Bytes(frame.begin() + 90, frame.end()));
    auto frames = f.Drain();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Bytes(frame.begin() + 4, frame.end()));
    EXPECT_EQ(f.parser.PendingLength(), 0u);
}

TEST(FrameParser, RandomCutsDeliverEveryFrameWholeAndInOrder) {
    std::mt19937 rng(42);
    Bytes stream;
    std::vector<Bytes> sent;
    // Long enough to go round the parser's ring several times, now and then with a frame of up to the
    // largest size, so that frames and length words are cut by the end of the ring too.
    for (int i = 0; i < 1000; ++i) {
        const size_t largest = i % 37 == 36 ? FrameParser::kMaxFrame - 8 : 400;
        const size_t size = std::uniform_int_distribution<size_t>(0, largest)(rng);
        Bytes payload(size);
        for (auto& b : payload) b = static_cast<uint8_t>(rng());
        Bytes frame = Frame(1 + i % 2, payload);
        sent.emplace_back(frame.begin() + 4, frame.end());
        stream.insert(stream.end(), frame.begin(), frame.end());
        if (i % 50 == 0) stream.insert(stream.end(), 4, 0);  // empty length words are skipped
    }
    // One at a time, and several at a time.
    for (const int max : {0, 1, 3, 64}) {
        SCOPED_TRACE(max);
        Fixture f;
        std::vector<Bytes> got;
        for (size_t pos = 0; pos < stream.size();) {
            const size_t cut =
                std::min(stream.size() - pos, std::uniform_int_distribution<size_t>(1, 700)(rng));
            f.Feed(Bytes(stream.begin() + pos, stream.begin() + pos + cut));
            pos += cut;
            for (auto& fr : f.Drain(max)) got.push_back(std::move(fr));
        }
        EXPECT_EQ(got, sent);
    }
}

// The receive thread writes into the ring in place while the reader takes frames several at a time: every
// frame arrives once, whole and in order, also those cut by the end of the ring (ThreadSanitizer checks
// the hand-over).
TEST(FrameParser, AWriterThreadAndAReaderThreadPassEveryFrameOnceInOrder) {
    FrameParser parser;
    constexpr uint32_t kFrames = 20000;
    std::atomic<bool> writerDone{false};
    std::thread writer([&] {
        std::mt19937 rng(5);
        Bytes stream;
        size_t pos = 0;
        for (uint32_t i = 0; i < kFrames || pos < stream.size();) {
            if (stream.size() - pos < 64 * 1024 && i < kFrames) {
                stream.erase(stream.begin(), stream.begin() + static_cast<long>(pos));
                pos = 0;
                for (; i < kFrames && stream.size() < 128 * 1024; ++i) {
                    const size_t size =
                        std::uniform_int_distribution<size_t>(4, i % 97 == 0 ? 20000 : 300)(rng);
                    Bytes payload(size, static_cast<uint8_t>(i));
                    std::memcpy(payload.data(), &i, 4);
                    const Bytes frame = Frame(1, payload);
                    stream.insert(stream.end(), frame.begin(), frame.end());
                }
            }
            const SpscByteRing::Span space = parser.WriteSpace();
            const size_t n = std::min({space.length, stream.size() - pos, size_t{1} + rng() % 5000});
            if (n == 0) {
                std::this_thread::yield();
                continue;
            }
            std::memcpy(space.data, stream.data() + pos, n);
            parser.Commit(n);
            pos += n;
        }
        writerDone = true;
    });
    uint32_t next = 0;
    bool intact = true;
    std::vector<FrameParser::Frame> frames(64);
    for (;;) {
        const bool done = writerDone.load();
        const int n = parser.TakeSome(frames.data(), 64);
        intact = intact && n >= 0;
        for (int k = 0; k < n; ++k, ++next) {
            uint32_t seq = 0;
            std::memcpy(&seq, frames[k].data + 8, 4);
            intact = intact && seq == next &&
                     std::all_of(frames[k].data + 12, frames[k].data + frames[k].length,
                                 [&](uint8_t b) { return b == static_cast<uint8_t>(next); });
        }
        if (n > 0) continue;
        if (done) break;
        std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE(intact) << "frame " << next;
    EXPECT_EQ(next, kFrames);
}

TEST(FrameParser, ImpossibleLengthsBreakTheStreamUntilReset) {
    for (uint32_t bad : {1u, 7u, 32001u, 0xFFFFFFFFu}) {
        Fixture f;
        f.Feed(Frame(1, {1, 2}));
        f.Feed(LengthWord(bad));
        f.Feed(Frame(1, {3}));
        EXPECT_EQ(f.parser.Next(f.buffer.data()), 10) << bad;
        EXPECT_EQ(f.parser.Next(f.buffer.data()), FrameParser::kBadLength) << bad;
        // Taken several at a time, the frames before the bad word come first, then the word is reported.
        Fixture g;
        g.Feed(Frame(1, {1, 2}));
        g.Feed(Frame(2, {3}));
        g.Feed(LengthWord(bad));
        FrameParser::Frame taken[4];
        EXPECT_EQ(g.parser.TakeSome(taken, 4), 2) << bad;
        EXPECT_EQ(taken[1].length, 9u);
        EXPECT_EQ(g.parser.TakeSome(taken, 4), FrameParser::kBadLength) << bad;
        // What follows cannot be trusted: it is discarded, and so is what comes later.
        f.Feed(Frame(1, {4}));
        EXPECT_TRUE(f.Drain().empty()) << bad;
        EXPECT_EQ(f.parser.Backlog(), 0u);
        f.parser.Reset();
        f.Feed(Frame(2, {5}));
        auto frames = f.Drain();
        ASSERT_EQ(frames.size(), 1u) << bad;
        EXPECT_EQ(frames[0][8], 5);
    }
}

TEST(FrameParser, LargestFrameIsAcceptedAndResetDropsOnlyAPartialFrame) {
    Fixture f;
    f.Feed(Frame(1, Bytes(FrameParser::kMaxFrame - 8, 9)));
    EXPECT_EQ(f.parser.Next(f.buffer.data()), int(FrameParser::kMaxFrame));
    const Bytes whole = Frame(2, {7, 7, 7});
    f.Feed(whole);
    f.Feed(Bytes{20, 0, 0, 0, 1, 0});  // length word and two bytes of a frame of 20
    f.parser.Reset();
    EXPECT_EQ(f.parser.PendingLength(), 0u);
    EXPECT_EQ(f.parser.Backlog(), whole.size());  // the whole frame stays, the partial one is gone
    f.Feed(Frame(1, {6, 6}));
    auto frames = f.Drain();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], Bytes(whole.begin() + 4, whole.end()));
    EXPECT_EQ(frames[1].size(), 10u);
}

}  // namespace
