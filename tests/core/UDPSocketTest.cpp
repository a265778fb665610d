/*
 * Drives CUDPSocket and UdpMediaChannel over real loopback sockets and checks what reaches
 * subscribers, the media sink and the wire. Datagrams sent by a peer are delivered on another
 * thread, so tests either wait on a locked Collector or hold delivery at a gate while they look at
 * the queue. Several tests call Close before their final counts, because Close returns only after
 * queued datagrams have been delivered. Relay tests put a scripted SOCKS5 proxy or a real daemon
 * between the socket and its peer. Addresses and ports stay in network byte order, except the port
 * given to SetServer.
 */
#include "net/UDPSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "net/Socket.h"
#include "net/UdpMedia.h"
#include "support/NetPeers.h"
#include "support/WaitUntil.h"

namespace {

using namespace testnet;

struct Received {
    Bytes data;
    uint32_t address;
    uint16_t port;
};

// Collects what a subscriber sees; Next waits for the next datagram.
class Collector {
public:
    // The handler keeps a pointer to this collector, so delivery must have ended before the
    // collector is destroyed. The answer is what the socket sees as the subscriber's result: 0
    // lets the walk go on, non-zero ends it.
    CUDPSocket::Handler Handler(int answer = 0) {
        return [this, answer](const uint8_t* data, int length, uint32_t address, uint16_t port) {
            std::lock_guard<std::mutex> g(m_);
            got_.push_back({Bytes(data, data + length), address, port});
            cv_.notify_all();
            return answer;
        };
    }
    // The condition is tested under the lock before any waiting, so a datagram that came earlier
    // is returned at once. On a timeout it returns false and leaves out untouched.
    bool Next(Received* out, int timeoutMs = 3000) {
        std::unique_lock<std::mutex> g(m_);
        if (!cv_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return taken_ < got_.size(); }))
            return false;
        *out = got_[taken_++];
        return true;
    }
    // Counts what has arrived since construction, including what Next has already handed out,
    // because Next only moves taken_ and erases nothing.
    size_t Count() {
        std::lock_guard<std::mutex> g(m_);
        return got_.size();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Received> got_;
    size_t taken_ = 0;
};

// Records the order of OnReceive against the subscribers.
class OrderedSocket : public CUDPSocket {
public:
    // Closing here stops delivery while m, order and this class's OnReceive still exist. Left to
    // the base destructor, a delivery could run after they are gone.
    ~OrderedSocket() override { Close(); }
    int OnReceive(const uint8_t*, int length, uint32_t, uint16_t) override {
        std::lock_guard<std::mutex> g(m);
        order.push_back("own:" + std::to_string(length));
        return 0;
    }
    // Public because a subscriber in the test appends to the same list, and the two kinds of entry
    // must share one lock to have one order.
    std::mutex m;
    std::vector<std::string> order;
};

uint16_t Port(CUDPSocket& s) {
    return s.LocalPort();
}

// The walk runs newest to oldest, so older is reached last. Once older.Next has returned a
// datagram, the other subscribers have already seen it, and their counts can be read without
// waiting.
TEST(UDPSocket, DatagramsArriveInOrderOnceAndSubscribersAreWalkedNewestFirst) {
    OrderedSocket s;
    ASSERT_TRUE(s.IsOpen());
    Collector older, newer, removed;
    s.Subscribe(older.Handler());
    const int removedId = s.Subscribe(removed.Handler());
    s.Subscribe([&](const uint8_t*, int length, uint32_t, uint16_t) {
        std::lock_guard<std::mutex> g(s.m);
        s.order.push_back("sub:" + std::to_string(length));
        return 0;
    });
    s.Subscribe(newer.Handler());
    s.Unsubscribe(removedId);
    UdpPeer peer;
    // Datagram n is n bytes of value n, so both its length in the order list and its content
    // identify it.
    for (uint8_t n = 1; n <= 3; ++n) peer.SendTo(Bytes(n, n), Loopback(), Port(s));
    for (uint8_t n = 1; n <= 3; ++n) {
        Received r;
        ASSERT_TRUE(older.Next(&r));
        EXPECT_EQ(r.data, Bytes(n, n));
        EXPECT_EQ(r.address, Loopback());
        EXPECT_EQ(r.port, peer.Port());
    }
    EXPECT_EQ(newer.Count(), 3u);
    EXPECT_EQ(removed.Count(), 0u);
    {
        std::lock_guard<std::mutex> g(s.m);
        EXPECT_EQ(s.order, (std::vector<std::string>{"own:1", "sub:1", "own:2", "sub:2", "own:3", "sub:3"}));
    }
    // A subscriber that answers non-zero ends the walk.
    Collector stopper;
    // As the newest subscriber it is asked first, and its answer of 1 keeps the fourth datagram
    // from newer and older.
    s.Subscribe(stopper.Handler(1));
    peer.SendTo(Bytes(4, 4), Loopback(), Port(s));
    Received r;
    ASSERT_TRUE(stopper.Next(&r));
    // Without this, the counts below could be read before a wrongly continued walk had reached the
    // older subscribers.
    s.Close();
    EXPECT_EQ(newer.Count(), 3u);
    EXPECT_EQ(older.Count(), 3u);
}

TEST(UDPSocket, OversizedDatagramsAndStrangersAreDropped) {
    CUDPSocket s;
    Collector c;
    s.Subscribe(c.Handler());
    UdpPeer peer, stranger;
    peer.SendTo(Bytes(3000, 1), Loopback(), Port(s));
    // Exactly kMaxDatagram bytes is still accepted; the limit is inclusive.
    peer.SendTo(Bytes(CUDPSocket::kMaxDatagram, 2), Loopback(), Port(s));
    // The datagrams sent before this come from the permitted peer, so the result is the same
    // whether they are handled before or after the restriction takes hold.
    s.RestrictSenders(Loopback(), peer.Port());
    stranger.SendTo(Bytes(5, 3), Loopback(), Port(s));
    peer.SendTo(Bytes(6, 4), Loopback(), Port(s));
    Received r;
    ASSERT_TRUE(c.Next(&r));
    EXPECT_EQ(r.data, Bytes(CUDPSocket::kMaxDatagram, 2));
    ASSERT_TRUE(c.Next(&r));
    EXPECT_EQ(r.data, Bytes(6, 4));
    s.Close();
    EXPECT_EQ(c.Count(), 2u);
}

// After Close the descriptor number may belong to a new socket: nothing is sent through it.
TEST(UDPSocket, AClosedSocketSendsNothing) {
    CUDPSocket s;
    ASSERT_TRUE(s.IsOpen());
    s.Close();
    UdpPeer reuser, target;  // the first is likely to get the closed socket's number
    EXPECT_FALSE(s.IsOpen());
    // The return value alone would not show that nothing left through a reused descriptor, so the
    // target is also watched for 100 ms.
    EXPECT_EQ(s.SendTo("x", 1, Loopback(), target.Port()), -1);
    EXPECT_TRUE(target.Receive(100).empty());
    EXPECT_EQ(s.LocalPort(), 0);
    EXPECT_EQ(s.SetProxy(true, "127.0.0.1", FreeTcpPort(), nullptr, nullptr), EBADF);
}

// One datagram is held inside the subscriber and three wait behind it. Close starts in that state
// and must not return until all four have been delivered.
TEST(UDPSocket, ClosingDeliversWhatIsQueued) {
    std::mutex gateLock;
    std::condition_variable gateCv;
    bool open = false;
    auto openGate = [&] {
        std::lock_guard<std::mutex> g(gateLock);
        open = true;
        gateCv.notify_all();
    };
    // Needed beside the queue length: three datagrams could be queued before the first is taken,
    // and only with the subscriber entered does a length of 3 mean that all four have arrived.
    std::atomic<bool> entered{false};
    std::atomic<int> delivered{0};
    CUDPSocket s;
    s.Subscribe([&](const uint8_t*, int, uint32_t, uint16_t) {
        entered = true;
        std::unique_lock<std::mutex> g(gateLock);
        // The gate stays open once opened, so the three later datagrams pass without waiting.
        gateCv.wait(g, [&] { return open; });
        ++delivered;
        return 0;
    });
    UdpPeer peer;
    for (int i = 0; i < 4; ++i) peer.SendTo(Bytes(8, static_cast<uint8_t>(i)), Loopback(), Port(s));
    // The first is held by the subscriber; the other three wait in the queue.
    for (int i = 0; i < 1000 && !(entered && s.Queued() == 3); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const size_t queued = s.Queued();
    // Close waits for the held subscriber, so on this thread it would block before openGate could
    // run.
    std::thread closer([&] { s.Close(); });
    // Gives Close time to begin with the gate still shut, so that the three queued datagrams are
    // delivered during closing and not before it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    openGate();
    closer.join();
    EXPECT_EQ(queued, 3u);
    EXPECT_EQ(delivered.load(), 4);
}

// A proxy that grants a UDP association with the given reply and keeps the control connection open.
struct AssociatingProxy {
    explicit AssociatingProxy(Bytes reply, uint8_t method = 0)
        : server([this, reply, method](Conn& conn) {
              // A SOCKS5 greeting that offers one method is three bytes: version, count, method.
              conn.Read(3);
              conn.Write({5, method});
              if (method != 0) return;
              // An IPv4 request is ten bytes: four fixed, four of address, two of port.
              request.Set(conn.Read(10));
              conn.Write(reply);
              // In SOCKS5 a UDP association ends with its TCP connection, so returning here would
              // end it under the test.
              conn.ReadUntilClosed(10000);
          }) {}
    // Declared before server, so it exists before the script can write to it and outlives the
    // server on destruction.
    Guarded<Bytes> request;
    ScriptedServer server;
};

// Builds the ten-byte SOCKS5 UDP header: two reserved bytes, the fragment number, address type 1
// for IPv4, then address and port. Both values are copied as they lie in memory, so they must
// already be in network order.
Bytes RelayHeader(uint8_t fragment, uint32_t addressNet, uint16_t portNet) {
    Bytes h = {0, 0, fragment, 1, 0, 0, 0, 0, 0, 0};
    std::memcpy(h.data() + 4, &addressNet, 4);
    std::memcpy(h.data() + 8, &portNet, 2);
    return h;
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(UDPSocket, RelayModeWrapsAndUnwrapsDatagramsAndChecksTheirHeaders) {
    UdpPeer relay;
    Bytes reply = {5, 0, 0, 1, 0, 0, 0, 0, 0, 0};  // bound to 0.0.0.0: the proxy's own address
    const uint16_t relayPort = relay.Port();
    std::memcpy(reply.data() + 8, &relayPort, 2);
    AssociatingProxy proxy(reply);
    CUDPSocket s;
    Collector c;
    s.Subscribe(c.Handler());
    ASSERT_EQ(s.SetProxy(true, "127.0.0.1", proxy.server.Port(), nullptr, nullptr), 0);
    EXPECT_EQ(s.Mode(), CUDPSocket::kModeRelay);
    EXPECT_EQ(s.RelayAddress(), Loopback());
    EXPECT_EQ(s.RelayPort(), relayPort);
    const uint16_t ownPort = Port(s);
    // Command 3 asks for a UDP association and names the socket's own port. ownPort holds network
    // order, so on a little-endian machine its low byte goes first on the wire.
    EXPECT_EQ(proxy.request.Get(),
              Cat({5, 3, 0, 1, 0, 0, 0, 0}, Bytes{uint8_t(ownPort), uint8_t(ownPort >> 8)}));

    const uint32_t far = plat::net::ParseIPv4("10.0.0.5");
    const uint16_t farPort = Net(2001);
    // The result counts the relay header too: 10 + 5 = 15.
    EXPECT_EQ(s.SendTo("media", 5, far, farPort), 15);
    uint32_t from = 0;
    uint16_t fromPort = 0;
    EXPECT_EQ(relay.Receive(3000, &from, &fromPort),
              Cat(RelayHeader(0, far, farPort), {'m', 'e', 'd', 'i', 'a'}));
    EXPECT_EQ(fromPort, ownPort);

    UdpPeer stranger;
    relay.SendTo(Cat(RelayHeader(1, far, farPort), {1}), Loopback(), ownPort);  // a fragment
    relay.SendTo({0, 0, 0, 1, 10}, Loopback(), ownPort);                        // shorter than its header
    relay.SendTo(Cat(RelayHeader(0, far, farPort), {2, 2}), Loopback(), ownPort);
    s.RestrictSenders(far, farPort);
    stranger.SendTo(Cat(RelayHeader(0, far, farPort), {3}), Loopback(), ownPort);  // not from the relay
    relay.SendTo(Cat(RelayHeader(0, plat::net::ParseIPv4("10.0.0.6"), farPort), {4}), Loopback(), ownPort);
    relay.SendTo(Cat(RelayHeader(0, far, farPort), {5}), Loopback(), ownPort);
    Received r;
    ASSERT_TRUE(c.Next(&r));
    EXPECT_EQ(r.data, (Bytes{2, 2}));
    // The subscriber is given the far address from the header, with the header removed from the
    // data.
    EXPECT_EQ(r.address, far);
    EXPECT_EQ(r.port, farPort);
    ASSERT_TRUE(c.Next(&r));
    EXPECT_EQ(r.data, (Bytes{5}));
    // The association lasts for the life of the socket.
    EXPECT_EQ(s.SetProxy(true, "127.0.0.1", proxy.server.Port(), nullptr, nullptr), CUDPSocket::kRelayKept);
    s.Close();
    EXPECT_EQ(c.Count(), 2u);
}

// After a failed association the socket stays in relay mode without a relay, so SendTo fails
// instead of sending directly and bypassing the proxy. Method 255 means that no offered method is
// acceptable, address type 4 is IPv6 with 16 + 2 bytes following, and reply code 1 is a general
// failure.
TEST(UDPSocket, FailedAssociationLeavesRelayModeWithNowhereToSend) {
    struct Case {
        const char* name;
        Bytes reply;
        uint8_t method;
        int result;
    };
    // clang-format off
    const Case cases[] = {
        {"method 255", {}, 255, EACCES},
        {"IPv6 relay", Cat({5, 0, 0, 4}, Bytes(18, 1)), 0, EAFNOSUPPORT},
        {"refused", {5, 1, 0, 1, 0, 0, 0, 0, 0, 0}, 0, ECONNREFUSED},
    };
    // clang-format on
    for (const Case& k : cases) {
        AssociatingProxy proxy(k.reply, k.method);
        CUDPSocket s;
        EXPECT_EQ(s.SetProxy(true, "127.0.0.1", proxy.server.Port(), nullptr, nullptr), k.result) << k.name;
        EXPECT_EQ(s.Mode(), CUDPSocket::kModeRelay) << k.name;
        EXPECT_FALSE(s.HasRelay()) << k.name;
        EXPECT_EQ(s.SendTo("x", 1, Loopback(), Net(9)), -1) << k.name;
    }
    CUDPSocket s;
    EXPECT_EQ(s.SetProxy(true, "127.0.0.1", FreeTcpPort(), nullptr, nullptr), ECONNREFUSED);
    // SOCKS5 user name authentication stores the length in one byte, so 255 is the longest name
    // that fits.
    const std::string longUser(300, 'u');
    // This script would grant the association, so the error comes from the name. The socket
    // already failed once above, which does not stop it from trying again.
    AssociatingProxy proxy(Bytes{5, 0, 0, 1, 127, 0, 0, 1, 0, 9});
    EXPECT_EQ(s.SetProxy(true, "127.0.0.1", proxy.server.Port(), longUser.c_str(), "pw"), ENAMETOOLONG);
}

// dante-server as a real SOCKS5 UDP relay between this socket and a UDP echo peer.
TEST(UDPSocket, ThroughDanteUdpAssociate) {
    const char* home = std::getenv("PARLEVO_HOME");
    const std::string dir = home ? home : "/tmp";
    std::filesystem::create_directories(dir);
    Daemon dante = Daemon::Danted(dir);
    ASSERT_TRUE(dante.ok()) << dante.Error();
    CUDPSocket s;
    Collector c;
    s.Subscribe(c.Handler());
    ASSERT_EQ(s.SetProxy(true, "127.0.0.1", dante.Port(), nullptr, nullptr), 0);
    ASSERT_TRUE(s.HasRelay());
    UdpPeer echo;
    Received r;
    bool arrived = false;
    // The first datagram can race the relay's set-up inside the daemon; a few tries are allowed.
    for (int attempt = 0; attempt < 5 && !arrived; ++attempt) {
        ASSERT_GT(s.SendTo("hello relay", 11, Loopback(), echo.Port()), 0);
        uint32_t from = 0;
        uint16_t fromPort = 0;
        Bytes got = echo.Receive(1000, &from, &fromPort);
        if (got.empty()) continue;
        EXPECT_EQ(std::string(got.begin(), got.end()), "hello relay");
        // The echo answers the address it saw, which is the daemon's, and the daemon has to carry
        // the reply back to the socket.
        echo.SendTo({'b', 'a', 'c', 'k'}, from, fromPort);
        arrived = c.Next(&r);
    }
    ASSERT_TRUE(arrived);
    EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "back");
    // The sender reported is the echo peer, not the daemon that delivered the datagram.
    EXPECT_EQ(r.address, Loopback());
    EXPECT_EQ(r.port, echo.Port());
}

// The protocol layer's media path.
class MediaSink : public UdpMediaSink {
public:
    int OnMeetingData(uint32_t user, uint32_t meeting, uint32_t subType, const uint8_t* data,
                      uint32_t length) override {
        return Record("meeting", user, meeting, subType, data, length);
    }
    int OnMainPlaceData(uint32_t user, uint32_t meeting, uint32_t subType, const uint8_t* data,
                        uint32_t length) override {
        return Record("main", user, meeting, subType, data, length);
    }
    void OnUdpSent(uint32_t bytes) override { sent += bytes; }
    void OnUdpReceived(uint32_t bytes) override { received += bytes; }
    // Flattens a call into one string, so that a whole sequence can be compared at once. It reads
    // data[0], so the data must not be empty; the channel passes the header along, which ensures
    // that.
    int Record(const char* kind, uint32_t user, uint32_t meeting, uint32_t subType, const uint8_t* data,
               uint32_t length) {
        calls.push_back(std::string(kind) + " user " + std::to_string(user) + " meeting " +
                        std::to_string(meeting) + " type " + std::to_string(subType) + " bytes " +
                        std::to_string(length) + " first " + std::to_string(data[0]));
        return 0;
    }
    std::vector<std::string> calls;
    uint32_t sent = 0, received = 0;
};

TEST(UdpMedia, ReceivedDatagramsReachTheSinkByType) {
    CUDPSocket s;
    MediaSink sink;
    UdpMediaChannel channel(s, sink);
    // length is what the header claims and actual is how many bytes follow it, so a test can make
    // the two disagree.
    auto datagram = [](uint16_t type, uint16_t meeting, uint32_t user, uint16_t length, size_t actual) {
        Bytes d(UdpMediaHeader::kSize);
        UdpMediaHeader{type, meeting, user, length}.Write(d.data());
        d.resize(UdpMediaHeader::kSize + actual, 0xEE);
        return d;
    };
    const Bytes inputs[] = {
        datagram(100, 0xFFFF, 42, 4, 4),                              // meeting 65,535 whatever the full id
        datagram(101, 3, 43, 0, 0),      datagram(102, 0, 44, 0, 0),  // hello: for the server only
        datagram(7, 1, 45, 0, 0),                                     // unknown type
        datagram(100, 1, 46, 9, 8),                                   // payload length longer than what came
        Bytes{100, 0, 1, 0, 46, 0},                                   // shorter than the header
    };
    uint32_t total = 0;
    for (const Bytes& d : inputs) {
        channel.OnUdpData(d.data(), static_cast<int>(d.size()), Loopback(), Net(1));
        // Dropped datagrams are metered as well: 14 + 10 + 10 + 10 + 18 + 6 = 68 bytes for the six
        // inputs.
        total += static_cast<uint32_t>(d.size());
    }
    // Lengths include the ten-byte header, so a payload of 4 is reported as 14, and the first byte
    // is the low byte of the type.
    EXPECT_EQ(sink.calls,
              (std::vector<std::string>{"meeting user 42 meeting 65535 type 100 bytes 14 first 100",
                                        "main user 43 meeting 3 type 101 bytes 10 first 101"}));
    EXPECT_EQ(sink.received, total);
}

TEST(UdpMedia, MediaAndHelloOnTheWire) {
    CUDPSocket s;
    MediaSink sink;
    UdpMediaChannel channel(s, sink);
    UdpPeer server;
    // SetServer takes the port in host order, unlike the socket's own calls, hence the conversion.
    channel.SetServer(Loopback(), plat::net::NetToHost16(server.Port()));
    const uint8_t payload[] = {0xA, 0xB, 0xC};
    EXPECT_EQ(channel.SendUdpMedia(0x01020304, 0x00050006, 3, payload), 13);
    // Fields are little-endian: type 100, the low 16 bits of the meeting (0x00050006 gives 6, 0),
    // the user as 4, 3, 2, 1, then length 3 and the payload.
    EXPECT_EQ(server.Receive(), (Bytes{100, 0, 6, 0, 4, 3, 2, 1, 3, 0, 0xA, 0xB, 0xC}));
    EXPECT_EQ(sink.sent, 13u);
    // One call sends the same hello three times and returns the number sent; the short Receive
    // below shows that there is no fourth.
    EXPECT_EQ(channel.SendUdpHello(77), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(server.Receive(), (Bytes{102, 0, 0, 0, 77, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(server.Receive(50).empty());
    EXPECT_EQ(sink.sent, 13u);  // the hello is not metered
    Bytes tooLong(UdpMediaChannel::kMaxPayload + 1);
    EXPECT_EQ(channel.SendUdpMedia(1, 1, static_cast<uint16_t>(tooLong.size()), tooLong.data()), -1);
}

// A delivery thread that is held up loses the oldest datagrams beyond the queue's bound, counted; the
// newest are delivered once it goes on.
TEST(UDPSocket, TheDeliveryQueueIsBoundedAndDropsTheOldest) {
    CUDPSocket s;
    std::atomic<bool> gate{false};
    std::atomic<int> held{0};
    std::mutex m;
    std::vector<Bytes> got;
    s.Subscribe([&](const uint8_t* data, int length, uint32_t, uint16_t) {
        // The datagram in the subscriber's hands is neither queued nor dropped, so this flag adds
        // the missing one to taken().
        held = 1;
        while (!gate) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard<std::mutex> g(m);
        got.emplace_back(data, data + length);
        return 0;
    });
    UdpPeer peer;
    // Three times the bound guarantees an overflow. With a bound of k, the flood and the final
    // datagram make 3k + 1: one held, k queued when the queue is full, and 2k dropped.
    constexpr int kSent = 3 * static_cast<int>(CUDPSocket::kMaxQueued);
    // Each step of the flood fits the socket's buffer and is taken by the receiving thread before the
    // next goes: a receiving thread that a busy machine holds back must not leave the kernel to drop
    // datagrams the queue never sees.
    const auto taken = [&] { return s.Queued() + s.Dropped() + uint64_t(held.load()); };
    int sent = 0;
    while (sent < kSent) {
        peer.SendTo(Bytes{uint8_t(sent), uint8_t(sent >> 8)}, Loopback(), Port(s));
        ++sent;
        if (sent % 64 == 0 && !WaitUntil([&] { return taken() >= uint64_t(sent); })) break;
    }
    EXPECT_EQ(sent, kSent) << "the receiving thread stopped taking datagrams";
    // Three bytes long, so it cannot be mistaken for a flood datagram, each of which has two.
    const Bytes last = {0xEE, 0xEE, 0xEE};
    peer.SendTo(last, Loopback(), Port(s));
    EXPECT_TRUE(WaitUntil([&] { return taken() >= uint64_t(sent) + 1; }));
    EXPECT_LE(s.Queued(), CUDPSocket::kMaxQueued);
    EXPECT_GT(s.Dropped(), 0u);
    // Opened only after the queue and drop counts are checked, since delivery would drain the
    // queue.
    gate = true;
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> g(m);
        return !got.empty() && got.back() == last;
    }));
    // Close must come before the lock is taken: it waits for deliveries, and the subscriber needs
    // m to finish one.
    s.Close();
    std::lock_guard<std::mutex> g(m);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), last);
    // The one held in the subscriber, then at most a full queue.
    EXPECT_LE(got.size(), CUDPSocket::kMaxQueued + 1);
}

}  // namespace
