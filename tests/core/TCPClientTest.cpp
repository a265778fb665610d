/*
 * Drives the TCP client over loopback against scripted servers and proxies, and checks the order
 * of the events it raises. Connect starts a receive thread in the client, which calls the
 * overridden On... methods; these record what they see, and the test thread waits on the event log
 * before it judges the result. Error 0 stands for an orderly close by the peer, and a lost
 * connection is retried only when a retry count was set. Tests of reconnecting pass in a stepping
 * clock, and scripts that must keep a connection open hold until the test releases them.
 */
#include "net/TCPClient.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "msg/MessageLoop.h"
#include "msg/MessageThread.h"
#include "support/EventLog.h"
#include "support/NetPeers.h"

namespace {

using namespace testnet;

// Records each event under a short text and the received bytes separately. The events come from
// the client's receive thread, while the tests read the records from their own thread.
class Probe : public CTCPClient {
public:
    explicit Probe(plat::Clock* clock = nullptr) : CTCPClient(clock) {}
    // The receive thread uses the overrides and members of this class, so it must be stopped here,
    // before they are destroyed; the base destructor would be too late.
    ~Probe() override { Stop(); }

    // How the stream is cut into calls depends on timing, so the bytes are joined and only the
    // whole text is compared.
    int OnData(const uint8_t* data, int length) override {
        std::lock_guard<std::mutex> g(dataLock);
        received.insert(received.end(), data, data + length);
        return 0;
    }
    int OnConnected() override { return log.Add("connected"), 0; }
    int OnSent(int length) override { return sentBytes += length, 0; }
    int OnClosed() override { return log.Add("closed"), 0; }
    int OnError(int code) override { return log.Add("error:" + std::to_string(code)), 0; }
    int OnReconnected() override { return log.Add("reconnected"), 0; }
    // Attempts count from 1, and a call with 0 reports that the connection is back. During a real
    // attempt the probe also tries Send and Create, to record which codes they give while there is
    // no usable connection.
    int OnReconnecting(int attempt) override {
        times.push_back(clockForTimes ? clockForTimes->NowMs() : 0);
        if (attempt > 0) {
            sendWhileReconnecting.push_back(Send("z", 1));
            createWhileReconnecting.push_back(Create());
        }
        // Logged last, so a test that has waited for this text finds the values of this attempt
        // already stored.
        log.Add("reconnecting:" + std::to_string(attempt));
        return 0;
    }

    std::string Received() {
        std::lock_guard<std::mutex> g(dataLock);
        return std::string(received.begin(), received.end());
    }
    // Polls for up to about 2.5 seconds. The comparison is exact, so bytes beyond the expected
    // text make it fail as well.
    bool WaitReceived(const std::string& text) {
        for (int i = 0; i < 500; ++i) {
            if (Received() == text) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Gives back the first code that is not 0. A result of 0 from Connect does not replace waiting
    // for "connected", which arrives as an event.
    int ConnectTo(uint16_t port) {
        if (int r = Create(); r != 0) return r;
        if (int r = Bind(0, 0); r != 0) return r;
        return Connect(Loopback(), Net(port));
    }

    EventLog log;
    // Guards received, which the receive thread extends while a test may be copying it.
    std::mutex dataLock;
    Bytes received;
    std::atomic<int> sentBytes{0};
    // Set to the clock the client itself runs on, so that the recorded times show the client's own
    // delays; when null, the times are 0.
    plat::Clock* clockForTimes = nullptr;
    std::vector<uint32_t> times;
    std::vector<int> sendWhileReconnecting, createWhileReconnecting;
};

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
std::string Str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}
using Events = std::vector<std::string>;

TEST(TCPClient, ResultCodesWithoutAndWithASocket) {
    Probe c;
    EXPECT_EQ(c.Bind(0, 0), kTcpNoSocket);
    EXPECT_EQ(c.Connect(Loopback(), Net(1)), kTcpNoSocket);
    EXPECT_EQ(c.Send("x", 1), kTcpNoSocket);
    EXPECT_EQ(c.Close(), kTcpNoSocket);
    EXPECT_EQ(c.Stop(), kTcpNoSocket);
    EXPECT_EQ(c.Create(), 0);
    EXPECT_EQ(c.Create(), kTcpSocketExists);
    EXPECT_EQ(c.Bind(0, 0), 0);
    // A refused connection is reported by the return value and raises no event. The socket
    // remains, which is why Stop then gives 0 and not kTcpNoSocket.
    EXPECT_EQ(c.Connect(Loopback(), Net(FreeTcpPort())), ECONNREFUSED);
    EXPECT_EQ(c.Stop(), 0);
    EXPECT_TRUE(c.log.Events().empty());
}

TEST(TCPClient, DataBothWaysThenAnOrderlyCloseWithoutRetriesEndsAtOnce) {
    Guarded<std::string> fromClient;
    // The connection closes when the script returns, so the read of five bytes also makes sure the
    // client has sent everything before the close.
    ScriptedServer server([&](Conn& conn) {
        conn.Write(Text("hello"));
        fromClient.Set(Str(conn.Read(5)));
    });
    Probe c;
    ASSERT_EQ(c.ConnectTo(server.Port()), 0);
    ASSERT_TRUE(c.log.WaitFor("connected"));
    // One plain send, then two parts in one go: the peer reads the bytes in order.
    EXPECT_EQ(c.Send("wo", 2), 0);
    // An iovec holds a pointer to writable memory, so the parts are arrays and not string
    // literals.
    char r[] = "r", ld[] = "ld";
    const iovec parts[] = {{r, 1}, {ld, 2}};
    EXPECT_EQ(c.SendParts(parts, 2), 0);
    ASSERT_TRUE(c.log.WaitFor("closed"));
    EXPECT_EQ(c.Received(), "hello");
    // The server thread stores the text on its own time, perhaps after the client has seen the
    // close, so the test waits until it is there.
    EXPECT_EQ(fromClient.WaitFor([](auto& v) { return !v.empty(); }), "world");
    // 2 bytes from the plain send and 1 + 2 from the parts.
    EXPECT_EQ(c.sentBytes.load(), 5);
    EXPECT_EQ(c.log.Events(), (Events{"connected", "error:0", "closed"}));
    EXPECT_FALSE(c.HasSocket());
    // The receive thread has ended and released itself: a new socket can be made.
    for (int i = 0; i < 100 && c.Create() == kTcpThreadRunning; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(c.HasSocket());
}

// A client that gives the receive thread its own small window: the bytes are read into it where it says,
// a full window holds reading back until it is emptied, and the client hears each time the thread is about
// to wait for the socket.
TEST(TCPClient, BytesAreReadIntoTheSpaceTheClientGivesAndAFullSpaceHoldsReading) {
    // A client with eight bytes of space, where used marks both how much is filled and where the
    // next bytes go.
    struct Windowed : CTCPClient {
        ~Windowed() override { Stop(); }
        // With the window full the room is 0, which tells the receive thread to hold off reading
        // and ask again later.
        uint8_t* ReceiveSpace(size_t* room) override {
            std::lock_guard<std::mutex> g(lock);
            *room = sizeof window - used;
            return window + used;
        }
        int OnData(const uint8_t* data, int length) override {
            std::lock_guard<std::mutex> g(lock);
            // The bytes are already in the window when this is called, so only the fill mark
            // moves; the pointer must be the one handed out before.
            if (data != window + used) misplaced = true;
            used += static_cast<size_t>(length);
            return 0;
        }
        void OnReceiveIdle() override { ++idle; }
        // Moves the write position back to the start. The test calls it only when no bytes are on
        // their way: with the window full, or after the last two of the ten bytes have arrived.
        std::string Take() {
            std::lock_guard<std::mutex> g(lock);
            std::string text(window, window + used);
            used = 0;
            return text;
        }
        size_t Used() {
            std::lock_guard<std::mutex> g(lock);
            return used;
        }
        std::mutex lock;
        uint8_t window[8] = {};
        size_t used = 0;
        bool misplaced = false;
        std::atomic<int> idle{0};
    };
    ScriptedServer server([](Conn& conn, ScriptedServer& self) {
        conn.Write(Text("abcdefghij"));
        // Keeps the connection open, so that the idle count comes from waiting on a live socket
        // and not from a close.
        self.HoldUntilReleased();
    });
    Windowed c;
    ASSERT_EQ(c.Create(), 0);
    ASSERT_EQ(c.Connect(Loopback(), Net(server.Port())), 0);
    // Waits at most about a second for the first eight of the ten bytes.
    for (int i = 0; i < 500 && c.Used() < 8; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Held with the window full: the last two bytes stay in the socket.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(c.Take(), "abcdefgh");
    for (int i = 0; i < 500 && c.Used() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(c.Take(), "ij");
    for (int i = 0; i < 500 && c.idle.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(c.idle.load(), 1);
    EXPECT_FALSE(c.misplaced);
    server.Release();
}

TEST(TCPClient, ServerThatStaysDownGivesThreeAttemptsOneSecondApartThenClosed) {
    // The listener goes away before the first connection ends, so each later attempt is refused.
    ScriptedServer server([](Conn&, ScriptedServer& self) { self.StopListening(); });
    StepClock clock;
    Probe c(&clock);
    c.clockForTimes = &clock;
    c.SetRetryCount(3);
    ASSERT_EQ(c.ConnectTo(server.Port()), 0);
    ASSERT_TRUE(c.log.WaitFor("closed"));
    EXPECT_EQ(c.log.Events(), (Events{"connected", "error:0", "reconnecting:1", "reconnecting:2",
                                      "reconnecting:3", "closed"}));
    // One entry for each attempt, and none for a call with 0, since no attempt succeeded.
    ASSERT_EQ(c.times.size(), 3u);
    EXPECT_EQ(c.times[1] - c.times[0], CTCPClient::kRetryDelayMs);
    EXPECT_EQ(c.times[2] - c.times[1], CTCPClient::kRetryDelayMs);
    EXPECT_EQ(c.sendWhileReconnecting,
              (std::vector<int>{kTcpReconnecting, kTcpReconnecting, kTcpReconnecting}));
    // Between attempts there is no socket, but the thread still runs.
    EXPECT_EQ(c.createWhileReconnecting,
              (std::vector<int>{kTcpThreadRunning, kTcpThreadRunning, kTcpThreadRunning}));
    // Giving up resets the counter as well.
    EXPECT_EQ(c.ReconnectingCount(), 0);
}

TEST(TCPClient, SuccessfulReconnectResumesOnANewConnectionWithoutASecondConnected) {
    Guarded<std::string> fromClient;
    ScriptedServer server([&](Conn& conn, ScriptedServer& self) {
        // The first connection sends one byte and breaks off, which starts the reconnect; the
        // second one stays open until released.
        if (self.Accepted() == 1) {
            conn.Write(Text("a"));
            return;
        }
        conn.Write(Text("b"));
        fromClient.Set(Str(conn.Read(1)));
        self.HoldUntilReleased();
    });
    StepClock clock;
    Probe c(&clock);
    c.SetRetryCount(3);
    ASSERT_EQ(c.ConnectTo(server.Port()), 0);
    ASSERT_TRUE(c.log.WaitFor("reconnected"));
    EXPECT_EQ(c.log.Events(),
              (Events{"connected", "error:0", "reconnecting:1", "reconnecting:0", "reconnected"}));
    // Sends work from OnReconnected on; the counter is back to 0 once the new connection receives.
    EXPECT_EQ(c.Send("x", 1), 0);
    // "a" came over the first connection and "b" over the second: to the owner they form one
    // stream.
    EXPECT_TRUE(c.WaitReceived("ab"));
    EXPECT_EQ(c.ReconnectingCount(), 0);
    EXPECT_EQ(fromClient.WaitFor([](auto& v) { return !v.empty(); }), "x");
    server.Release();
}

TEST(TCPClient, StopAndCloseOnAConnectedClient) {
    for (bool useClose : {false, true}) {
        // The server only waits for the client to close, so whatever ends the connection comes
        // from the client's side.
        ScriptedServer server([&](Conn& conn) { conn.ReadUntilClosed(5000); });
        Probe c;
        c.SetRetryCount(5);
        ASSERT_EQ(c.ConnectTo(server.Port()), 0);
        ASSERT_TRUE(c.log.WaitFor("connected"));
        EXPECT_EQ(useClose ? c.Close() : c.Stop(), 0);
        EXPECT_FALSE(c.HasSocket());
        // Stop raises nothing; Close raises OnClosed only; neither starts a reconnect.
        const Events expected = useClose ? Events{"connected", "closed"} : Events{"connected"};
        EXPECT_EQ(c.log.Events(), expected);
        // Works at once, without the polling needed after a close by the peer: Stop and Close
        // return only when the receive thread is out of the way.
        EXPECT_EQ(c.Create(), 0);
        EXPECT_EQ(c.Stop(), 0);
        // The count may still be 0, as the system can complete a connection before the server has
        // accepted it.
        EXPECT_LE(server.Accepted(), 1);  // no second connection: nothing reconnected
    }
}

TEST(TCPClient, StopDuringReconnectEndsItWithoutEvents) {
    ScriptedServer server([](Conn&, ScriptedServer& self) { self.StopListening(); });
    StepClock clock;
    Probe c(&clock);
    // Far more attempts than can pass before Stop, so the retries cannot run out and raise
    // "closed" by themselves.
    c.SetRetryCount(1000000);
    ASSERT_EQ(c.ConnectTo(server.Port()), 0);
    ASSERT_TRUE(c.log.WaitFor("reconnecting:2"));
    EXPECT_EQ(c.Stop(), 0);
    // Taken after Stop has returned. The pause that follows gives a receive thread that was still
    // running time to add an event, which would change the list.
    const auto events = c.log.Events();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(c.log.Events(), events);
    // A wait of 0 only looks at what has been logged so far.
    EXPECT_FALSE(c.log.WaitFor("closed", 0));
    EXPECT_EQ(c.ReconnectingCount(), 0);
    // The object is reusable at once.
    server.Listen();
    EXPECT_EQ(c.ConnectTo(server.Port()), 0);
    EXPECT_EQ(c.Stop(), 0);
}

// The owner's UI thread stops the connection while the receive thread, inside an event, waits on a message
// it sent to that UI thread: the stop serves the message instead of deadlocking on the join.
TEST(TCPClient, StopFromAThreadThatAnEventIsSendingTo) {
    plat::ui::MessageThread ui;
    ASSERT_TRUE(ui.Start("test-ui"));
    // Its OnError runs on the receive thread and makes that thread depend on the UI thread, while
    // the UI thread is about to wait for the receive thread.
    struct Sender : Probe {
        std::shared_ptr<plat::ui::MessageLoop> uiLoop;
        std::atomic<bool> inEvent{false};
        std::atomic<int> callState{-1};
        int OnError(int code) override {
            auto call = std::make_shared<plat::ui::SentCall>([] { return intptr_t{1}; });
            // Set before the send, as the UI thread spins on this flag inside its posted task and
            // goes on to Stop only then. From there on its loop is not running, so the call can be
            // served only from within Stop.
            inEvent = true;
            uiLoop->Send(call);
            // The limit of three seconds turns a deadlock into a failed check: a call still queued
            // by then is cancelled and recorded as -2.
            call->WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(3));
            if (call->CancelIfQueued() == plat::ui::SentCall::State::Queued)
                callState = -2;  // timed out
            else
                callState = static_cast<int>(call->GetState());
            return Probe::OnError(code);
        }
    };
    ScriptedServer server([](Conn&) {});  // closes at once: the receive thread raises OnError
    Sender c;
    c.uiLoop = ui.Loop();
    std::atomic<bool> stopped{false};
    // Posted before connecting, so the UI thread is already occupied, or soon will be, when the
    // event comes.
    ui.Loop()->Post([&] {
        while (!c.inEvent) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        c.Stop();
        stopped = true;
    });
    ASSERT_EQ(c.ConnectTo(server.Port()), 0);
    // Up to five seconds, longer than the three the event may wait, so the outcome of the call is
    // known before the checks.
    for (int i = 0; i < 2500 && !stopped; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(stopped.load());
    EXPECT_EQ(c.callState.load(), static_cast<int>(plat::ui::SentCall::State::Done));
    EXPECT_FALSE(c.HasSocket());
    ui.Stop();
}

// The proxy side of a SOCKS5 set-up without login, for scripted proxies. Returns the CONNECT request.
Bytes AnswerSocks(Conn& conn, uint8_t method, const Bytes& reply) {
    // Three bytes are the whole greeting when no login is offered: version, a count of 1 and
    // method 0.
    Bytes greeting = conn.Read(3);
    conn.Write({5, method});
    // Any other choice ends the set-up here, as the client sends no request after it.
    if (method != 0) return {};
    // An IPv4 request has ten bytes: four fixed ones, four of address and two of port.
    Bytes request = conn.Read(10);
    conn.Write(reply);
    return request;
}

const Bytes kOkReply = {5, 0, 0, 1, 127, 0, 0, 1, 0x12, 0x34};

TEST(TCPClient, ReconnectGoesThroughTheSameProxyAndARefusingProxyIsAFailedAttempt) {
    Guarded<std::vector<Bytes>> requests;
    ScriptedServer proxy([&](Conn& conn, ScriptedServer& self) {
        const int n = self.Accepted();
        // The second connection is the first reconnect attempt. Method 255 turns it down, and the
        // client has to count that as a failed try and go on to the next.
        if (n == 2) {
            AnswerSocks(conn, 255, {});
            return;
        }
        Bytes request = AnswerSocks(conn, 0, kOkReply);
        // Stored before the stream text is written, so once the client has received that text the
        // request is sure to be in the list.
        requests.Update([&](auto& list) { list.push_back(request); });
        conn.Write(Text(n == 1 ? "first" : "third"));
        if (n == 3) self.HoldUntilReleased();
    });
    StepClock clock;
    Probe c(&clock);
    c.SetRetryCount(3);
    ASSERT_EQ(c.Create(), 0);
    c.SetProxy(true, "127.0.0.1", proxy.Port(), nullptr, nullptr);
    // No server exists at this target; the proxy script supplies the data itself. The four
    // different bytes would reveal a wrong byte order.
    const uint32_t target = 0x0a0b0c0d;
    ASSERT_EQ(c.Connect(target, Net(4321)), 0);
    ASSERT_TRUE(c.log.WaitFor("reconnected"));
    EXPECT_EQ(c.log.Events(), (Events{"connected", "error:0", "reconnecting:1", "reconnecting:2",
                                      "reconnecting:0", "reconnected"}));
    // "third" is written after the proxy has recorded the second request.
    EXPECT_TRUE(c.WaitReceived("firstthird"));
    const Bytes expected = {5, 1, 0, 1, 0x0d, 0x0c, 0x0b, 0x0a, 0x10, 0xe1};
    EXPECT_EQ(requests.Get(), (std::vector<Bytes>{expected, expected}));
    proxy.Release();
}

// A drop asked for while a reconnect attempt is still being set up (the transport's parser, late, finding
// a bad length word in what the broken connection left) must not cost the attempt.
TEST(TCPClient, ADropDuringAReconnectAttemptLeavesTheAttemptAlone) {
    // Tells the test thread that the second connection has sent its greeting and now waits for an
    // answer.
    std::atomic<bool> attemptHeld{false};
    ScriptedServer proxy([&](Conn& conn, ScriptedServer& self) {
        if (self.Accepted() == 1) {
            AnswerSocks(conn, 0, kOkReply);
            return;  // the connection breaks: a reconnect follows
        }
        // Reads the greeting but holds back the method choice, so the attempt stays half set up
        // until the test has asked for the drop.
        conn.Read(3);
        attemptHeld = true;
        while (!self.Released()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        conn.Write({5, 0});
        conn.Read(10);
        conn.Write(kOkReply);
        conn.ReadUntilClosed(5000);
    });
    struct Dropper : Probe {
        using Probe::Probe;
        // Makes the inherited DropConnection callable from the test.
        void Drop(int code) { DropConnection(code); }
    };
    StepClock clock;
    Dropper c(&clock);
    c.SetRetryCount(3);
    ASSERT_EQ(c.Create(), 0);
    c.SetProxy(true, "127.0.0.1", proxy.Port(), nullptr, nullptr);
    ASSERT_EQ(c.Connect(Loopback(), Net(80)), 0);
    for (int i = 0; i < 2500 && !attemptHeld; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(attemptHeld.load());
    // Comes while the proxy still holds the attempt. If it took effect, the log would show a
    // further error or a second attempt before "reconnected".
    c.Drop(EPROTO);
    proxy.Release();
    ASSERT_TRUE(c.log.WaitFor("reconnected")) << c.log.Joined();
    EXPECT_EQ(c.log.Events(),
              (Events{"connected", "error:0", "reconnecting:1", "reconnecting:0", "reconnected"}));
    c.Stop();
}

TEST(TCPClient, ScriptedProxyRepliesReachTheOwnerAsEvents) {
    // A reply with a name of nine characters and port 80. The client has to read all 16 bytes of
    // it, or its tail would appear at the front of the stream.
    Bytes domainReply = {5, 0, 0, 3, 9};
    for (char ch : std::string("relay.foo")) domainReply.push_back(static_cast<uint8_t>(ch));
    domainReply.insert(domainReply.end(), {0, 80});
    struct Case {
        const char* name;
        uint8_t method;
        Bytes reply;
        Events events;
    };
    // clang-format off
    const Case cases[] = {
        {"method 255", 255, {}, {"error:" + std::to_string(EACCES), "closed"}},
        {"method 2 not offered", 2, {}, {"error:" + std::to_string(EACCES), "closed"}},
        {"reply with a domain name", 0, domainReply, {"connected"}},
        {"reply with IPv6", 0, Bytes{5, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 80}, {"connected"}},
        {"reply cut short", 0, {5, 0, 0}, {"error:" + std::to_string(ECONNRESET), "closed"}},
        {"unknown address type", 0, {5, 0, 0, 9, 0, 0, 0, 0, 0, 0}, {"error:" + std::to_string(EPROTO), "closed"}},
    };
    // clang-format on
    for (const Case& k : cases) {
        // One script serves all the cases, taking the method and the reply from the current one.
        ScriptedServer proxy([&](Conn& conn, ScriptedServer& self) {
            AnswerSocks(conn, k.method, k.reply);
            // The cut reply and the empty ones are shorter than ten bytes. The reply with an
            // unknown address type is not, so there the proxy stays open and the client has to end
            // the connection itself.
            if (k.reply.size() < 10) return;  // a proxy that breaks off
            // The stream after the reply belongs to the owner.
            conn.Write(Text("XY"));
            self.HoldUntilReleased();
        });
        Probe c;
        ASSERT_EQ(c.Create(), 0);
        c.SetProxy(true, "127.0.0.1", proxy.Port(), nullptr, nullptr);
        // Gives 0 even where the proxy will refuse: the connection to the proxy stands, and the
        // outcome of the handshake follows as events.
        ASSERT_EQ(c.Connect(Loopback(), Net(80)), 0);
        // The last expected event marks the end of the case, so waiting for it lets the whole list
        // be compared afterwards.
        const std::string last = k.events.back();
        ASSERT_TRUE(c.log.WaitFor(last)) << k.name << ": " << c.log.Joined();
        if (last == "connected") {
            EXPECT_TRUE(c.WaitReceived("XY")) << k.name << ": " << c.Received();
        }
        EXPECT_EQ(c.log.Events(), k.events) << k.name;
        proxy.Release();
        c.Stop();
    }
}

// microsocks, a real SOCKS5 proxy, in front of a local server.
TEST(TCPClient, ThroughMicrosocksWithAndWithoutLogin) {
    // The daemon's login and the client's are set apart, so that a case can make them disagree.
    struct Case {
        const char* name;
        std::string daemonUser, daemonPassword;
        const char* user;
        const char* password;
        const char* host;
        bool works;
    };
    // clang-format off
    const Case cases[] = {
        {"no login", "", "", nullptr, nullptr, "127.0.0.1", true},
        {"no login, host name", "", "", nullptr, nullptr, "localhost", true},
        {"login", "alice", "s3cret", "alice", "s3cret", "127.0.0.1", true},
        {"wrong password", "alice", "s3cret", "alice", "nope", "127.0.0.1", false},
    };
    // clang-format on
    for (const Case& k : cases) {
        Daemon proxy = Daemon::Microsocks(k.daemonUser, k.daemonPassword);
        ASSERT_TRUE(proxy.ok()) << proxy.Error();
        Guarded<std::string> fromClient;
        // Reads four bytes before it returns and closes, so "ping" has arrived through the proxy
        // before "closed" is raised.
        ScriptedServer server([&](Conn& conn) {
            conn.Write(Text("over the proxy"));
            fromClient.Set(Str(conn.Read(4)));
        });
        Probe c;
        ASSERT_EQ(c.Create(), 0);
        c.SetProxy(true, k.host, proxy.Port(), k.user, k.password);
        // Succeeds for the wrong password too, since only the proxy has been reached at this
        // point.
        ASSERT_EQ(c.Connect(Loopback(), Net(server.Port())), 0) << k.name;
        if (k.works) {
            ASSERT_TRUE(c.log.WaitFor("connected")) << k.name << ": " << c.log.Joined();
            EXPECT_EQ(c.Send("ping", 4), 0);
            EXPECT_TRUE(c.WaitReceived("over the proxy")) << k.name;
            ASSERT_TRUE(c.log.WaitFor("closed")) << k.name;
            EXPECT_EQ(fromClient.WaitFor([](auto& v) { return !v.empty(); }), "ping") << k.name;
        } else {
            ASSERT_TRUE(c.log.WaitFor("closed")) << k.name;
            // No retry count is set, so the refused login ends in "closed" straight after the
            // error.
            EXPECT_EQ(c.log.Events(), (Events{"error:" + std::to_string(EACCES), "closed"})) << k.name;
            // A client whose login was refused must not get through to the target.
            EXPECT_EQ(server.Accepted(), 0);
        }
    }
}

}  // namespace
