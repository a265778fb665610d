#include "net/MeetingTransport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "support/EventLog.h"
#include "support/NetPeers.h"

namespace {

using namespace testnet;

class Recorder : public IVUDPSocketDealer {
public:
    int OnFrame(const uint8_t* frame, uint32_t length, uint32_t context) override {
        std::lock_guard<std::mutex> g(m);
        frames.emplace_back(frame, frame + length);
        contexts.push_back(context);
        log.Add("frame:" + std::to_string(frames.size()));
        return 0;
    }
    int OnConnected(uint32_t) override { return log.Add("connected"), 0; }
    int OnSent(int length, uint32_t) override { return sent += length, 0; }
    int OnClosed(uint32_t) override { return log.Add("closed"), 0; }
    int OnError(int code, uint32_t) override { return log.Add("error:" + std::to_string(code)), 0; }
    int OnReconnected(uint32_t) override { return log.Add("reconnected"), 0; }
    int OnReconnecting(int attempt, uint32_t) override {
        return log.Add("reconnecting:" + std::to_string(attempt)), 0;
    }

    std::vector<Bytes> Frames() {
        std::lock_guard<std::mutex> g(m);
        return frames;
    }
    std::vector<uint32_t> Contexts() {
        std::lock_guard<std::mutex> g(m);
        return contexts;
    }
    EventLog log;
    std::mutex m;
    std::vector<Bytes> frames;
    std::vector<uint32_t> contexts;
    std::atomic<int> sent{0};
};

// Frame body as the dealer sees it: without the length word.
Bytes Body(const Bytes& frame) {
    return Bytes(frame.begin() + 4, frame.end());
}

void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(MeetingTransport, FramesCutAnyhowArriveWholeAndInOrderAndSentFramesLeaveWhole) {
    const Bytes a = Frame(1, Bytes(300, 0xA1));
    const Bytes b = Frame(2, {1, 2, 3});
    const Bytes c = Frame(1, Bytes(20000, 0xC3));
    Guarded<Bytes> fromClient;
    ScriptedServer server([&](Conn& conn, ScriptedServer& self) {
        // Length word alone, then the body in three writes.
        conn.Write(Bytes(a.begin(), a.begin() + 4));
        Pause();
        conn.Write(Bytes(a.begin() + 4, a.begin() + 50));
        Pause();
        conn.Write(Bytes(a.begin() + 50, a.begin() + 200));
        Pause();
        conn.Write(Bytes(a.begin() + 200, a.end()));
        // An empty length word and two frames in one write.
        Bytes two = {0, 0, 0, 0};
        two.insert(two.end(), b.begin(), b.end());
        two.insert(two.end(), c.begin(), c.end());
        conn.Write(two);
        fromClient.Set(conn.Read(41));
        self.HoldUntilReleased();
    });
    Recorder dealer;
    MeetingTransport t;
    t.SetDealer(&dealer, 7);
    ASSERT_EQ(t.Create(), 0);
    ASSERT_EQ(t.Connect(Loopback(), Net(server.Port())), 0);
    ASSERT_TRUE(dealer.log.WaitFor("connected"));
    ASSERT_TRUE(dealer.log.WaitFor("frame:3"));
    EXPECT_EQ(dealer.Frames(), (std::vector<Bytes>{Body(a), Body(b), Body(c)}));
    EXPECT_EQ(dealer.Contexts(), (std::vector<uint32_t>{7, 7, 7}));

    const Bytes out1 = Frame(1, {});
    const Bytes out2 = Frame(2, {9, 8, 7, 6, 5});
    for (const Bytes* f : {&out1, &out2, &out1}) {
        // The queue's byte total after the push: at least this frame, at most all three.
        const int total = t.SendFrame(f->data() + 4, static_cast<uint32_t>(f->size() - 4), 1);
        EXPECT_GE(total, static_cast<int>(f->size()));
        EXPECT_LE(total, 41);
    }
    Bytes expected = out1;
    expected.insert(expected.end(), out2.begin(), out2.end());
    expected.insert(expected.end(), out1.begin(), out1.end());
    EXPECT_EQ(fromClient.WaitFor([](auto& v) { return v.size() >= 41; }), expected);
    for (int i = 0; i < 500 && dealer.sent < 41; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(dealer.sent.load(), 41);
    EXPECT_EQ(SendQueueBytes.load(), 0u);
    EXPECT_EQ(t.QueuedFrames(), 0u);
    server.Release();
}

TEST(MeetingTransport, FrameSizeLimitsAndFramesWithoutAConnectionAreDropped) {
    MeetingTransport t;
    std::vector<uint8_t> body(32001, 0);
    EXPECT_EQ(t.SendFrame(body.data(), 32001, 1), -1);
    EXPECT_EQ(t.SendFrame(body.data(), 7, 1), -1);
    EXPECT_GE(t.SendFrame(body.data(), 32000, 1), 0);
    EXPECT_GE(t.SendFrame(body.data(), 8, 2), 0);
    // No connection: the sender takes them and the socket refuses them.
    for (int i = 0; i < 500 && t.QueuedFrames() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(t.QueuedFrames(), 0u);
    EXPECT_EQ(SendQueueBytes.load(), 0u);
}

// What the first connection leaves behind must not mix with the second connection's frames.
TEST(MeetingTransport, ReconnectStartsParsingAfreshAfterABadLengthOrAPartialFrame) {
    struct Case {
        const char* name;
        Bytes first;
        std::string error;
    };
    const Bytes good = Frame(1, {0x11, 0x22});
    Bytes badLength = {7, 0, 0, 0};
    badLength.insert(badLength.end(), good.begin(), good.end());
    Bytes tooLong = {0x01, 0x7d, 0, 0};  // 32,001
    tooLong.insert(tooLong.end(), 64, 0x55);
    const Bytes partial = {40, 0, 0, 0, 1, 0, 0, 0, 32, 0};
    // clang-format off
    const Case cases[] = {
        {"length 7", badLength, "error:" + std::to_string(EPROTO)},
        {"length 32001", tooLong, "error:" + std::to_string(EPROTO)},
        {"partial frame, then the peer closes", partial, "error:0"},
    };
    // clang-format on
    for (const Case& k : cases) {
        const Bytes second = Frame(2, {0x33, 0x44, 0x55});
        ScriptedServer server([&](Conn& conn, ScriptedServer& self) {
            if (self.Accepted() == 1) {
                conn.Write(good);
                conn.Write(k.first);
                // A peer that goes on talking after a bad length word is cut off by the client.
                if (k.error != "error:0") conn.ReadUntilClosed(5000);
                return;
            }
            conn.Write(second);
            self.HoldUntilReleased();
        });
        Recorder dealer;
        StepClock clock;
        MeetingTransport t(&clock);
        t.SetDealer(&dealer, 0);
        t.SetRetryCount(2);
        ASSERT_EQ(t.Create(), 0);
        ASSERT_EQ(t.Connect(Loopback(), Net(server.Port())), 0);
        ASSERT_TRUE(dealer.log.WaitFor("frame:2")) << k.name << ": " << dealer.log.Joined();
        // The whole frame before the break is delivered, whatever the parser's pace; the rest is not.
        EXPECT_EQ(dealer.Frames(), (std::vector<Bytes>{Body(good), Body(second)})) << k.name;
        std::vector<std::string> events;
        for (auto& e : dealer.log.Events())
            if (e.rfind("frame:", 0) != 0) events.push_back(e);
        const std::vector<std::string> expected = {"connected", k.error, "reconnecting:1", "reconnecting:0",
                                                   "reconnected"};
        EXPECT_EQ(events, expected) << k.name;
        server.Release();
        t.Stop();
    }
}

TEST(MeetingTransport, StopParserDeliversNoFurtherFrame) {
    const Bytes f = Frame(1, {1});
    ScriptedServer server([&](Conn& conn, ScriptedServer& self) {
        conn.Write(f);
        self.HoldUntilReleased();
        conn.Write(f);
        conn.ReadUntilClosed(5000);
    });
    Recorder dealer;
    MeetingTransport t;
    t.SetDealer(&dealer, 0);
    ASSERT_EQ(t.Create(), 0);
    ASSERT_EQ(t.Connect(Loopback(), Net(server.Port())), 0);
    ASSERT_TRUE(dealer.log.WaitFor("frame:1"));
    t.StopParser();
    server.Release();
    EXPECT_FALSE(dealer.log.WaitFor("frame:2", 100));
    EXPECT_EQ(t.Close(), 0);
    EXPECT_TRUE(dealer.log.WaitFor("closed", 0));
}

// A peer that floods the connection (with empty length words, or with whole frames faster than the dealer
// takes them) holds the receive ring near its high-water mark: the receive thread stops reading and TCP
// flow control slows the peer. Once drained, the ring gives its storage back.
TEST(MeetingTransport, FloodsAreHeldAtTheHighWaterMarkAndTheRingShrinksWhenDrained) {
    constexpr int32_t kBound = 2 * MeetingTransport::kHighWaterBytes;
    struct Case {
        const char* name;
        bool zeroWords;  // else 32 KB frames to a dealer that is held up
    };
    for (const Case k : {Case{"zero length words", true}, Case{"frames faster than the dealer", false}}) {
        constexpr size_t kFloodBytes = 48u << 20;
        const Bytes last = Frame(2, {4, 2});
        std::atomic<int> framesSent{0};
        ScriptedServer server([&](Conn& conn, ScriptedServer& self) {
            const Bytes frame = Frame(1, Bytes(FrameParser::kMaxFrame - 8, 0x33));
            const Bytes chunk = k.zeroWords ? Bytes(1 << 20, 0) : [&] {
                Bytes b;
                while (b.size() < (1u << 20)) b.insert(b.end(), frame.begin(), frame.end());
                return b;
            }();
            for (size_t sent = 0; sent < kFloodBytes && conn.Write(chunk); sent += chunk.size()) {
                if (!k.zeroWords) framesSent += static_cast<int>(chunk.size() / frame.size());
            }
            conn.Write(last);
            self.HoldUntilReleased();
        });
        std::atomic<bool> gate{k.zeroWords};
        struct Held : Recorder {
            std::atomic<bool>* gate;
            std::atomic<int> count{0};
            int OnFrame(const uint8_t* frame, uint32_t length, uint32_t context) override {
                while (!gate->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (length == FrameParser::kMaxFrame) return ++count, 0;
                return Recorder::OnFrame(frame, length, context);
            }
        } dealer;
        dealer.gate = &gate;
        MeetingTransport t;
        t.SetDealer(&dealer, 0);
        ASSERT_EQ(t.Create(), 0);
        ASSERT_EQ(t.Connect(Loopback(), Net(server.Port())), 0);
        int32_t most = 0;
        const auto start = std::chrono::steady_clock::now();
        while (dealer.Frames().empty() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            most = std::max(most, t.ReceiveRingCapacity());
            if (!k.zeroWords && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300))
                gate = true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_EQ(dealer.Frames(), std::vector<Bytes>{Body(last)}) << k.name;
        EXPECT_LE(most, kBound) << k.name;
        EXPECT_EQ(dealer.count.load(), framesSent.load()) << k.name;
        EXPECT_EQ(t.ReceiveBacklog(), 0) << k.name;
        EXPECT_EQ(t.ReceiveRingCapacity(), MeetingTransport::kRingBytes) << k.name;
        server.Release();
        t.Stop();
    }
}

// Frames queued from several threads leave in gathered batches. A connection replaced (or the transport
// destroyed) while a batch is on its way cuts at most the last frame of the old connection: every frame the
// peer sees on a connection is whole up to the cut, no frame continues on the next connection, and frames
// still queued at the end are freed.
TEST(MeetingTransport, BatchesCutByANewConnectionOrTheEndNeverTearFrames) {
    std::atomic<int> tornFrames{0}, wholeFrames{0}, connections{0};
    ScriptedServer server([&](Conn& conn) {
        ++connections;
        const Bytes stream = conn.ReadUntilClosed(5000);
        for (size_t at = 0; stream.size() - at >= 12;) {
            uint32_t length, payload;
            std::memcpy(&length, stream.data() + at, 4);
            std::memcpy(&payload, stream.data() + at + 8, 4);
            if (length < 8 || length > MeetingTransport::kMaxFrame || payload != length - 8) {
                ++tornFrames;
                return;
            }
            if (stream.size() - at - 4 < length) return;  // the cut: the old connection's last frame
            for (uint32_t i = 0; i < payload; ++i) {
                if (stream[at + 12 + i] != uint8_t(payload + i)) {
                    ++tornFrames;
                    return;
                }
            }
            ++wholeFrames;
            at += 4 + length;
        }
    });
    constexpr uint32_t kLengths[] = {8, 44, 1500, 8000, 32000, 300};
    auto body = [](uint32_t length) {
        Bytes b(length);
        const uint32_t channel = 1, payload = length - 8;
        std::memcpy(b.data(), &channel, 4);
        std::memcpy(b.data() + 4, &payload, 4);
        for (uint32_t i = 0; i < payload; ++i) b[8 + i] = uint8_t(payload + i);
        return b;
    };
    std::vector<Bytes> bodies;
    for (uint32_t length : kLengths) bodies.push_back(body(length));

    auto t = std::make_unique<MeetingTransport>();
    ASSERT_EQ(t->Create(), 0);
    ASSERT_EQ(t->Connect(Loopback(), Net(server.Port())), 0);
    std::atomic<bool> sending{true};
    std::vector<std::thread> senders;
    for (int s = 0; s < 3; ++s) {
        senders.emplace_back([&, s] {
            for (size_t i = static_cast<size_t>(s); sending; ++i) {
                const Bytes& b = bodies[i % bodies.size()];
                t->SendFrame(b.data(), static_cast<uint32_t>(b.size()), static_cast<int32_t>(i % 3));
                if (t->QueuedBytes() > 2'000'000) std::this_thread::yield();
            }
        });
    }
    for (int k = 0; k < 4; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        t->Stop();
        ASSERT_EQ(t->Create(), 0);
        ASSERT_EQ(t->Connect(Loopback(), Net(server.Port())), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    sending = false;
    for (auto& s : senders) s.join();
    // Destroyed with frames queued and a batch most likely on its way.
    for (int i = 0; i < 2000; ++i) t->SendFrame(bodies[3].data(), 8000, 2);
    t.reset();
    EXPECT_EQ(SendQueueBytes.load(), 0u);
    server.Release();
    for (int i = 0; i < 500 && connections < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(connections.load(), 5);
    EXPECT_EQ(tornFrames.load(), 0);
    EXPECT_GT(wholeFrames.load(), 0);
}

}  // namespace
