// The protocol layer end to end over loopback against the test conference server: logins and their
// refusals, reconnect and resume, meetings, meeting data and UDP media between two clients.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ConfServer.h"
#include "RecordingClient.h"
#include "UsersFile.h"
#include "protocol/MeetingHeader.h"
#include "support/NetPeers.h"
#include "support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using confsrv::TrafficEvent;
using Bytes = std::vector<uint8_t>;

constexpr char kUsers[] =
    "1001:alice:secret1\n"
    "1002:bob:pw2\n"
    "1003:carol:pw3\n";
const uint32_t kVersion = ClientLoginDealer::MakeVersionWord("2.5", "pro");

uint32_t Word(const Bytes& b, size_t offset) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{b[offset + i]} << (8 * i);
    return v;
}

// The first line of the log that starts with prefix, waiting up to timeout; empty when none came.
std::string WaitForLine(RecordingClient& c, const std::string& prefix,
                        std::chrono::milliseconds timeout = 5s) {
    std::string found;
    WaitUntil(
        [&] {
            for (const auto& line : c.log.Events())
                if (line.rfind(prefix, 0) == 0) {
                    found = line;
                    return true;
                }
            return false;
        },
        timeout);
    return found;
}

int Count(RecordingClient& c, const std::string& line) {
    int n = 0;
    for (const auto& e : c.log.Events()) n += e == line;
    return n;
}

class MeetingClientNet : public ::testing::Test {
protected:
    void SetUp() override { StartServer(); }

    void StartServer(confsrv::EngineOptions engine = {}) {
        clients_.clear();
        server_.reset();
        std::string error;
        server_ = confsrv::ConfServer::StartWithUsers(kUsers, engine, &serverClock_, &error);
        ASSERT_TRUE(server_) << error;
    }

    RecordingClient& NewClient(int retries = 0) {
        clients_.push_back(std::make_unique<RecordingClient>(testnet::Loopback(), server_->TcpPort(),
                                                             server_->UdpPort(), &clock_));
        clients_.back()->SetRetryCount(retries);
        return *clients_.back();
    }

    RecordingClient& LoggedIn(uint32_t user, const std::string& password, int retries = 0) {
        RecordingClient& c = NewClient(retries);
        EXPECT_EQ(c.Login(user, password, kVersion), 0);
        EXPECT_TRUE(c.log.WaitFor("OnLoginResultUI 1 0")) << c.log.Joined();
        return c;
    }

    // Creates a meeting as alice with a password and returns its id.
    uint32_t CreateMeeting(RecordingClient& creator, uint32_t user, const std::string& password) {
        MeetingPlan plan = MeetingPlan::New();
        plan.SetMode(2);
        plan.SetCodePage(936);
        creator.CreateMeeting(user, "Room", password, "Weekly", plan);
        const std::string line = WaitForLine(creator, "OnCreateMeeting " + std::to_string(user) + " ");
        EXPECT_FALSE(line.empty()) << creator.log.Joined();
        return line.empty() ? 0 : static_cast<uint32_t>(std::stoul(line.substr(line.rfind(' ') + 1)));
    }

    void Enter(RecordingClient& c, uint32_t user, uint32_t meeting, const std::string& password) {
        EXPECT_TRUE(c.EnterMeeting(meeting, user, password));
        const std::string entered =
            "OnEnterMeeting " + std::to_string(user) + " " + std::to_string(meeting) + " 1";
        EXPECT_TRUE(c.log.WaitFor(entered)) << c.log.Joined();
    }

    // Alice (1001) creates a meeting without password; both enter it. Its id.
    uint32_t BothInMeeting(RecordingClient& alice, RecordingClient& bob) {
        const uint32_t meeting = CreateMeeting(alice, 1001, "");
        Enter(alice, 1001, meeting, "");
        Enter(bob, 1002, meeting, "");
        return meeting;
    }

    // The frames a connection's client sent, in order.
    std::vector<TrafficEvent> FromClient(confsrv::ConnId conn) {
        std::vector<TrafficEvent> out;
        for (auto& e : server_->Traffic().Snapshot())
            if (e.conn == conn && e.dir == TrafficEvent::Dir::kFromClient) out.push_back(e);
        return out;
    }

    plat::ManualClock clock_;
    plat::ManualClock serverClock_;
    std::unique_ptr<confsrv::ConfServer> server_;
    std::vector<std::unique_ptr<RecordingClient>> clients_;
};

TEST_F(MeetingClientNet, LoginByIdAndByNameThenUserServicesAndLogout) {
    RecordingClient& alice = LoggedIn(1001, "secret1");
    EXPECT_EQ(alice.State(), CMeetingClient::kLoggedIn);
    EXPECT_EQ(alice.Login(1001, "secret1", kVersion), -1);  // a login is active
    // The connection opened with the hello, then the login by id with the version word and password.
    const auto sent = FromClient(server_->ConnOfUser(1001));
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].data, (Bytes{0, 0, 0, 0, 100, 0, 0, 0, 200, 0, 0, 0}));
    EXPECT_EQ(sent[1].Code(), 2000u);
    EXPECT_EQ(Word(sent[1].data, 8), kVersion);

    // By name: the server assigns the id (2029), the client answers with 2040 and is logged in.
    RecordingClient& bob = NewClient();
    bob.SetLoginName("bob");
    ASSERT_EQ(bob.Login(0, "pw2", kVersion), 0);
    ASSERT_TRUE(bob.log.WaitFor("OnLoginResultUI 1 0")) << bob.log.Joined();
    EXPECT_EQ(bob.OwnUserId(), 1002u);
    RecordingClient& guest = NewClient();
    guest.SetLoginName("zed");
    ASSERT_EQ(guest.Login(0, "", kVersion), 0);
    ASSERT_TRUE(guest.log.WaitFor("OnLoginResultUI 1 0")) << guest.log.Joined();
    EXPECT_EQ(guest.OwnUserId(), confsrv::EngineOptions{}.guestBase);

    // User information, the online list and a relayed message carrying its true sender.
    alice.RequestUserInfo(0);
    EXPECT_TRUE(alice.log.WaitFor("OnUserInfo 1001 1001 alice 1 -1 0")) << alice.log.Joined();
    alice.RequestOnlineUsers();
    EXPECT_FALSE(WaitForLine(alice, "OnOnlineUsers 1001 1 1 3 ").empty()) << alice.log.Joined();
    EXPECT_TRUE(alice.SendToUser(1002, "hi", 2));
    EXPECT_TRUE(bob.log.WaitFor("OnUserMessage 1001 hi")) << bob.log.Joined();

    alice.Logout();
    EXPECT_TRUE(alice.log.WaitFor("OnLoggedOut")) << alice.log.Joined();
    EXPECT_EQ(alice.State(), CMeetingClient::kLoggedOut);
}

TEST_F(MeetingClientNet, EachRefusalReasonReachesTheCoreAndARefusedClientMayTryAgain) {
    confsrv::EngineOptions engine;
    engine.minVersion = 200;
    engine.maxOnline = 2;
    engine.allowGuests = false;
    StartServer(engine);
    LoggedIn(1001, "secret1");
    struct Case {
        const char* what;
        const char* name;
        uint32_t user;
        const char* password;
        uint32_t version;
        uint32_t reason;
    };
    // clang-format off
    const Case cases[] = {
        {"version too low", "", 1002, "pw2", ClientLoginDealer::MakeVersionWord("1.5", "pro"),
         kReasonVersionLow},
        {"unknown id", "", 4242, "pw2", kVersion, kReasonUnknownId},
        {"wrong password", "", 1002, "nope", kVersion, kReasonPassword},
        {"already on line", "", 1001, "secret1", kVersion, kReasonOnline},
        {"unknown name", "nobody", 0, "", kVersion, kReasonAutoId},
    };
    // clang-format on
    for (const Case& c : cases) {
        RecordingClient& client = NewClient();
        client.SetLoginName(c.name);
        ASSERT_EQ(client.Login(c.user, c.password, c.version), 0) << c.what;
        EXPECT_TRUE(client.log.WaitFor("OnLoginResultUI 0 " + std::to_string(c.reason)))
            << c.what << ": " << client.log.Joined();
        EXPECT_EQ(client.State(), CMeetingClient::kLoginFailed) << c.what;
    }
    // After a refusal the next login starts from scratch on a new connection.
    RecordingClient& bob = NewClient();
    ASSERT_EQ(bob.Login(1002, "nope", kVersion), 0);
    ASSERT_TRUE(bob.log.WaitFor("OnLoginResultUI 0 2037"));
    ASSERT_EQ(bob.Login(1002, "pw2", kVersion), 0);
    EXPECT_TRUE(bob.log.WaitFor("OnLoginResultUI 1 0")) << bob.log.Joined();
    EXPECT_EQ(bob.State(), CMeetingClient::kLoggedIn);
    // Two on line: the third is refused for the server's limit.
    RecordingClient& carol = NewClient();
    ASSERT_EQ(carol.Login(1003, "pw3", kVersion), 0);
    EXPECT_TRUE(carol.log.WaitFor("OnLoginResultUI 0 2044")) << carol.log.Joined();
}

TEST_F(MeetingClientNet, AConnectionLostWhileLoggingInIsATimeoutAndNothingElse) {
    // A server that reads the login and closes without an answer.
    testnet::ScriptedServer closer([](testnet::Conn& conn) {
        conn.Read(24 + 1472);
        conn.Close();
    });
    RecordingClient client{testnet::Loopback(), closer.Port(), 1, &clock_};
    ASSERT_EQ(client.Login(1001, "secret1", kVersion), 0);
    ASSERT_TRUE(client.log.WaitFor("OnDisconnected")) << client.log.Joined();
    client.Shutdown();
    EXPECT_EQ(client.log.Events(), (std::vector<std::string>{"OnLoginTimeout", "OnDisconnected"}));
    EXPECT_EQ(client.State(), CMeetingClient::kLoginFailed);
    // An acceptance that comes after the time-out is not reported.
    Bytes frame = {2, 0, 0, 0, 0xB4, 5, 0, 0, 0xD1, 7, 0, 0, 0xE9, 3, 0, 0};
    frame.resize(8 + 1460, 0);
    client.OnFrame(frame.data(), static_cast<uint32_t>(frame.size()), 0);
    EXPECT_EQ(Count(client, "OnLoginResultUI 1 0"), 0);
    EXPECT_EQ(client.State(), CMeetingClient::kLoginFailed);

    // Nothing listening: the connect fails at once and the state goes back to 0.
    RecordingClient nowhere{testnet::Loopback(), testnet::FreeTcpPort(), 1, &clock_};
    ASSERT_EQ(nowhere.Login(1001, "secret1", kVersion), 0);
    EXPECT_TRUE(nowhere.log.WaitFor("OnConnectFailed"));
    EXPECT_EQ(nowhere.State(), CMeetingClient::kLoggedOut);
}

TEST_F(MeetingClientNet, AnUnansweredLoginTimesOutOnTheClockAndMayBeTriedAgain) {
    // A server that reads the login and never answers; it keeps the second connection until the client
    // ends it, so that the second login is still waiting when it is looked at.
    testnet::ScriptedServer silent([](testnet::Conn& conn, testnet::ScriptedServer& server) {
        conn.Read(24 + 1472);
        if (server.Accepted() == 1) {
            server.HoldUntilReleased();
        } else {
            conn.ReadUntilClosed(10000);
        }
    });
    RecordingClient client{testnet::Loopback(), silent.Port(), 1, &clock_};
    ASSERT_EQ(client.Login(1001, "secret1", kVersion), 0);
    ASSERT_TRUE(WaitUntil([&] { return silent.Accepted() == 1; }));
    EXPECT_EQ(client.Login(1001, "secret1", kVersion), -1);  // still waiting for the answer
    clock_.Advance(CMeetingClient::kLoginAnswerWaitMs - 1000);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(client.State(), CMeetingClient::kLoggingIn);
    clock_.Advance(1000);
    ASSERT_TRUE(client.log.WaitFor("OnLoginTimeout")) << client.log.Joined();
    EXPECT_EQ(client.State(), CMeetingClient::kLoginFailed);
    EXPECT_EQ(Count(client, "OnLoginTimeout"), 1);
    // The way back: a second login is taken.
    silent.Release();
    EXPECT_EQ(client.Login(1001, "secret1", kVersion), 0);
    EXPECT_EQ(client.State(), CMeetingClient::kLoggingIn);
    client.Shutdown();
}

TEST_F(MeetingClientNet, ASilentProxyNeitherBlocksTheLoginCallerNorHoldsTheLoginForever) {
    // A proxy that takes the greeting and never answers; it notes when the client gives up on it.
    testnet::Guarded<int> closedByClient;
    testnet::ScriptedServer proxy([&](testnet::Conn& conn) {
        conn.Read(3);
        conn.ReadUntilClosed(20000);
        closedByClient.Update([](int& n) { ++n; });
    });
    RecordingClient client{testnet::Loopback(), server_->TcpPort(), server_->UdpPort(), &clock_};
    client.SetProxy("127.0.0.1", proxy.Port(), "", "");
    ASSERT_EQ(client.Login(1001, "secret1", kVersion), 0);
    // Login came back before any of the proxy's waits ran out.
    EXPECT_EQ(closedByClient.Get(), 0);
    EXPECT_EQ(client.State(), CMeetingClient::kLoggingIn);
    clock_.Advance(CMeetingClient::kLoginAnswerWaitMs);
    ASSERT_TRUE(client.log.WaitFor("OnLoginTimeout")) << client.log.Joined();
    EXPECT_EQ(closedByClient.WaitFor([](int n) { return n >= 1; }), 1);
    client.Shutdown();
}

TEST_F(MeetingClientNet, ADroppedConnectionIsResumedWith1068AndAFinalCloseReportedOnce) {
    RecordingClient& alice = LoggedIn(1001, "secret1", 3);
    RecordingClient& bob = LoggedIn(1002, "pw2");
    const uint32_t meeting = BothInMeeting(alice, bob);
    alice.SetServer(0, 0);  // changes nothing: the reconnect goes to the same server

    const confsrv::ConnId first = server_->ConnOfUser(1001);
    ASSERT_TRUE(server_->DropConnection(first));
    ASSERT_TRUE(alice.log.WaitFor("OnReconnectingUI 0")) << alice.log.Joined();
    // (The predicate runs under the traffic log's lock: it must not call back into the server.)
    confsrv::ConnId second = 0;
    ASSERT_TRUE(server_->Traffic().WaitFor(
        [&](const std::vector<TrafficEvent>& events) {
            for (const auto& e : events)
                if (e.conn != first && e.user == 0 && e.dir == TrafficEvent::Dir::kFromClient &&
                    e.Code() == 1068)
                    return second = e.conn, true;
            return false;
        },
        5s));
    // The new connection's first record is the resume, with the own id and password: no hello, no login.
    const auto resumed = FromClient(second);
    ASSERT_FALSE(resumed.empty());
    EXPECT_EQ(resumed[0].channel, 2u);
    EXPECT_EQ(resumed[0].Code(), 1068u);
    EXPECT_EQ(Word(resumed[0].data, 4), 1001u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&resumed[0].data[16])), "secret1");
    // The server answers the resume with 2001, which changes nothing in the logged-in state.
    EXPECT_TRUE(WaitUntil([&] { return Count(alice, "OnLoginResult 1 0") == 2; }));
    EXPECT_EQ(Count(alice, "OnLoginResultUI 1 0"), 1);
    EXPECT_EQ(alice.State(), CMeetingClient::kLoggedIn);
    EXPECT_EQ(Count(alice, "OnDisconnected"), 0);
    // The meeting carries on.
    bob.SendMeetingData(1, 1002, meeting, 2, "ok");
    EXPECT_TRUE(alice.log.WaitFor("OnMeetingData 1002 " + std::to_string(meeting) + " 1 6f6b"))
        << alice.log.Joined();

    // Without reconnect attempts a dropped connection is final: one disconnection, logged out.
    ASSERT_TRUE(server_->DropConnection(server_->ConnOfUser(1002)));
    ASSERT_TRUE(bob.log.WaitFor("OnDisconnected"));
    bob.Shutdown();
    EXPECT_EQ(Count(bob, "OnDisconnected"), 1);
    EXPECT_EQ(bob.State(), CMeetingClient::kLoggedOut);
}

TEST_F(MeetingClientNet, ListCreateEnterWithPasswordListMembersAndLeave) {
    RecordingClient& alice = LoggedIn(1001, "secret1");
    RecordingClient& bob = LoggedIn(1002, "pw2");
    alice.RequestMeetingList(1001);
    EXPECT_TRUE(alice.log.WaitFor("OnMeetingList 1001 1 1 0 -")) << alice.log.Joined();

    const uint32_t meeting = CreateMeeting(alice, 1001, "pw");
    ASSERT_NE(meeting, 0u);
    const std::string m = std::to_string(meeting);
    EXPECT_TRUE(bob.log.WaitFor("OnCreateMeeting 1001 " + m));  // everybody hears of it
    alice.RequestMeetingList(1001);
    EXPECT_TRUE(alice.log.WaitFor("OnMeetingList 1001 1 1 1 " + m)) << alice.log.Joined();
    bob.RequestMeetingInfo(meeting, 1002);
    const std::string info = WaitForLine(bob, "OnMeetingInfo 1002 " + m + " 1001 ");
    EXPECT_NE(info.find(" 0 Room Weekly 2 936"), std::string::npos) << info;

    EXPECT_TRUE(bob.EnterMeeting(meeting, 1002, "wrong"));
    EXPECT_TRUE(bob.log.WaitFor("OnEnterMeeting 1002 " + m + " 0")) << bob.log.Joined();
    Enter(alice, 1001, meeting, "");  // the chairman needs no password
    Enter(bob, 1002, meeting, "pw");
    EXPECT_TRUE(alice.log.WaitFor("OnEnterMeeting 1002 " + m + " 1"));
    bob.RequestMeetingUsers(1002, meeting);
    EXPECT_TRUE(bob.log.WaitFor("OnMeetingUsers 1002 " + m + " 1 1 2 1001,1002")) << bob.log.Joined();

    bob.LeaveMeeting(meeting, 1002);
    EXPECT_TRUE(bob.log.WaitFor("OnLeaveMeeting 1002 " + m + " 1")) << bob.log.Joined();
    EXPECT_TRUE(alice.log.WaitFor("OnLeaveMeeting 1002 " + m + " 1")) << alice.log.Joined();
    bob.LeaveMeeting(meeting, 1002);
    EXPECT_TRUE(bob.log.WaitFor("OnLeaveMeeting 1002 " + m + " 0")) << bob.log.Joined();
}

TEST_F(MeetingClientNet, TheExitStepsSendLeaveAndLogoutBeforeTheConnectionClosesEvenBehindAVideoBacklog) {
    for (const int backlogFrames : {0, 1000}) {
        SCOPED_TRACE(backlogFrames);
        StartServer();
        RecordingClient& alice = LoggedIn(1001, "secret1");
        const uint32_t meeting = CreateMeeting(alice, 1001, "");
        Enter(alice, 1001, meeting, "");
        const confsrv::ConnId conn = server_->ConnOfUser(1001);
        // Video (priority 2) queued faster than the socket takes it, then the two records of the exit.
        const Bytes frame(16000, 0x5A);
        for (int i = 0; i < backlogFrames; ++i)
            alice.SendMeetingData(2, 1001, meeting, frame.size(), frame.data());
        alice.LeaveMeeting(meeting, 1001);
        alice.Logout();
        // The drain's bound is its caller's: the program allows a second on its way out, and a loaded
        // machine's server may take longer than that to read the video that reached the socket buffers
        // ahead of the exit's records. What the drain promises is that once it reports everything
        // acknowledged, closing the connection cannot take those records back.
        const bool drained = alice.DrainSendQueue(60000);
        EXPECT_TRUE(drained) << "16 MB of video acknowledged within a minute";
        alice.StopParser();
        EXPECT_EQ(alice.CloseConnection(), 0);
        EXPECT_EQ(alice.CloseConnection(), -1) << "closed already";
        // The server reads what was sent before it sees the end of the connection.
        EXPECT_TRUE(WaitUntil([&] { return server_->OpenConnections() == 0; }, 10s));
        server_->Settle();
        bool left = false, loggedOut = false;
        for (const auto& e : FromClient(conn)) {
            left = left || (e.channel == ClientMeetingDealer::kChannel && e.Code() == 1014);
            loggedOut = loggedOut || (e.channel == ClientLoginDealer::kChannel && e.Code() == 2005);
        }
        EXPECT_TRUE(left) << "leave (1014) reached the server; drained in time: " << drained;
        EXPECT_TRUE(loggedOut) << "logout (2005) reached the server";
        EXPECT_EQ(Count(alice, "OnDisconnected"), 1) << "the close is reported once";
    }
}

TEST_F(MeetingClientNet, SendsFromOtherThreadsWhileTheClientShutsDownAreFinishedOrRefused) {
    // Timer and media threads go on sending while the owner shuts the client down: a send either gets
    // into the queue before the transport goes or is refused; none reaches a transport being deleted
    // (the sanitizer builds see that part).
    RecordingClient& alice = LoggedIn(1001, "secret1");
    std::atomic<int> queued{0};
    std::atomic<int> takenAfterShutdown{0};
    std::atomic<bool> shutDown{false};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&] {
            for (;;) {
                const bool after = shutDown.load();
                if (alice.RequestUserInfo(1001) < 0) return;
                ++queued;
                if (after) ++takenAfterShutdown;
            }
        });
    EXPECT_TRUE(WaitUntil([&] { return queued.load() >= 200; }));
    alice.Shutdown();
    shutDown = true;
    for (auto& s : senders) s.join();
    EXPECT_EQ(takenAfterShutdown.load(), 0);
    EXPECT_EQ(alice.RequestUserInfo(1001), -1);
}

TEST_F(MeetingClientNet, MeetingDataOfEachCodeIsRelayedBetweenTwoClients) {
    RecordingClient& alice = LoggedIn(1001, "secret1");
    RecordingClient& bob = LoggedIn(1002, "pw2");
    const uint32_t meeting = BothInMeeting(alice, bob);
    const std::string m = std::to_string(meeting);
    for (uint32_t subType : {1u, 2u, 8u, 20u}) {
        const uint8_t data[3] = {static_cast<uint8_t>(subType), 0xAA, 0x55};
        alice.SendMeetingData(subType, 1001, meeting, sizeof data, data);
        const std::string hex = RecordingClient::Hex(data, sizeof data);
        EXPECT_TRUE(bob.log.WaitFor("OnMeetingData 1001 " + m + " " + std::to_string(subType) + " " + hex))
            << bob.log.Joined();
    }
    // Main-place data (101) has no builder of its own: the record is written here and sent as it is.
    uint8_t record[MeetingHeader::kSize + 2];
    MeetingHeader{kMainPlaceData, 1002, meeting, 0, 0, 3, 2}.Write(record);
    record[28] = 0x12;
    record[29] = 0x34;
    bob.Send(1, record, sizeof record, 1);
    EXPECT_TRUE(alice.log.WaitFor("OnMainPlaceData 1002 " + m + " 3 1234")) << alice.log.Joined();
}

TEST_F(MeetingClientNet, UdpMediaIsRelayedBetweenTwoClientsAndMetered) {
    RecordingClient& alice = LoggedIn(1001, "secret1");
    RecordingClient& bob = LoggedIn(1002, "pw2");
    const uint32_t meeting = BothInMeeting(alice, bob);
    // Each announces its media address; the server has taken it once a hello arrives from a known address.
    for (auto [client, user] : {std::pair{&alice, 1001u}, std::pair{&bob, 1002u}}) {
        EXPECT_EQ(client->SendUdpHello(user), UdpMediaChannel::kHelloRepeat);
        EXPECT_TRUE(server_->Traffic().WaitFor(
            [user = user](const std::vector<TrafficEvent>& events) {
                for (const auto& e : events)
                    if (e.kind == TrafficEvent::Kind::kDatagram && e.user == user && e.Code() == 102)
                        return true;
                return false;
            },
            5s));
    }
    server_->Settle();
    ASSERT_GT(alice.SendUdpMedia(1001, meeting, 4, "abcd"), 0);
    // The whole datagram reaches the meeting data operation with sub-type 100.
    const uint8_t datagram[] = {100,
                                0,
                                static_cast<uint8_t>(meeting),
                                static_cast<uint8_t>(meeting >> 8),
                                0xE9,
                                3,
                                0,
                                0,
                                4,
                                0,
                                'a',
                                'b',
                                'c',
                                'd'};
    const std::string m = std::to_string(meeting & 0xFFFF);
    EXPECT_TRUE(bob.log.WaitFor("OnMeetingData 1001 " + m + " 100 " +
                                RecordingClient::Hex(datagram, sizeof datagram)))
        << bob.log.Joined();
    // 14 bytes over two seconds of the meters' clock, in kilobits per second.
    clock_.Advance(2000);
    EXPECT_DOUBLE_EQ(alice.GetUdpSendKbps(), 14.0 * 8 / 1024 / 2);
    EXPECT_DOUBLE_EQ(bob.GetUdpRecvKbps(), 14.0 * 8 / 1024 / 2);
    EXPECT_GT(alice.GetTcpSendKbps(), 0);
    EXPECT_GT(bob.GetTcpRecvKbps(), 0);
}

// Media datagrams are taken from the server's UDP port only: a flood from another local port that looks
// like meeting data never reaches the core.
TEST_F(MeetingClientNet, UdpMediaFromAnyOtherSenderIsDropped) {
    RecordingClient& bob = LoggedIn(1002, "pw2");
    testnet::UdpPeer stranger;
    const testnet::Bytes fake = {100, 0, 1, 0, 0x39, 0x30, 0, 0, 2, 0, 'h', 'i'};  // from user 12345
    for (int i = 0; i < 2000; ++i) stranger.SendTo(fake, testnet::Loopback(), bob.UdpSocket().LocalPort());
    const std::string line = "OnMeetingData 12345 1 100 " + RecordingClient::Hex(fake.data(), fake.size());
    EXPECT_FALSE(bob.log.WaitFor(line, 300)) << bob.log.Joined();
    EXPECT_EQ(bob.UdpSocket().Queued(), 0u);
}

}  // namespace
