#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "ConfServer.h"
#include "HexFixture.h"
#include "TestClient.h"
#include "UsersFile.h"

namespace confsrv {
namespace {

using test::Bytes;
using test::Datagram;
using test::Frame;
using test::LoginRecord;
using test::MeetingInfo;
using test::MeetingRecord;
using test::TestClient;
using namespace std::chrono_literals;

constexpr char kUsers[] =
    "# id:name:password[:rights]\n"
    "1001:alice:secret1\n"
    "1002:bob:pw2\n"
    "1003:carol:pw3\r\n"
    "1004:dave:pw4:0x07\n";

Bytes Fixture(const std::string& name) {
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(
        fixtures::LoadHex(std::string(PARLEVO_SOURCE_DIR) + "/tests/fixtures/" + name, &bytes, &error))
        << error;
    return bytes;
}

// The whole frame a client received, length word included, as the fixtures hold it.
Bytes WholeFrame(const Frame& f) {
    Bytes b(12, 0);
    test::SetU32(b, 0, static_cast<uint32_t>(f.payload.size() + 8));
    test::SetU32(b, 4, f.channel);
    test::SetU32(b, 8, static_cast<uint32_t>(f.payload.size()));
    b.insert(b.end(), f.payload.begin(), f.payload.end());
    return b;
}

std::string Text(const Bytes& b, size_t offset, size_t size) {
    std::string s(reinterpret_cast<const char*>(&b[offset]), size);
    return s.substr(0, s.find('\0'));
}

class ConfServerTest : public ::testing::Test {
protected:
    void StartServer(EngineOptions engine = {}, const std::function<void(ServerOptions&)>& adjust = {}) {
        ServerOptions options;
        std::string error;
        ASSERT_TRUE(UsersFile::Parse(kUsers, &options.users, &error)) << error;
        options.engine = engine;
        options.clock = &clock_;
        if (adjust) adjust(options);
        server_ = std::make_unique<ConfServer>(std::move(options));
        ASSERT_TRUE(server_->Start(&error)) << error;
    }
    void SetUp() override { StartServer(); }

    std::unique_ptr<TestClient> LoggedIn(uint32_t user, const std::string& password) {
        auto c = std::make_unique<TestClient>();
        EXPECT_TRUE(c->Connect(server_->TcpPort()));
        EXPECT_TRUE(c->LogIn(user, password)) << "login of " << user;
        return c;
    }
    // Creates a meeting as creator and returns its id.
    uint32_t Create(TestClient& creator, uint32_t user, const std::string& password,
                    const std::vector<uint32_t>& participants = {}) {
        creator.SendMeeting(
            MeetingRecord(1001, user, 0, 0, MeetingInfo(user, "Room", password, participants)));
        auto created = creator.Expect(1, 1002);
        EXPECT_TRUE(created);
        return created ? created->Word(8) : 0;
    }
    void Enter(TestClient& c, uint32_t user, uint32_t meeting, const std::string& password = {}) {
        Bytes pw(password.begin(), password.end());
        pw.push_back(0);
        c.SendMeeting(MeetingRecord(1013, user, meeting, 0, pw));
        auto entered = c.Expect(1, 1015);
        ASSERT_TRUE(entered);
        EXPECT_EQ(entered->Word(4), user);
        EXPECT_EQ(entered->Word(12), user);  // target = the receiver: its own entry
    }

    plat::ManualClock clock_;
    std::unique_ptr<ConfServer> server_;
};

TEST(UsersFileTest, ParsesAccountsAndRefusesBadLines) {
    std::vector<UserAccount> users;
    std::string error;
    ASSERT_TRUE(UsersFile::Parse(kUsers, &users, &error)) << error;
    ASSERT_EQ(users.size(), 4u);
    EXPECT_EQ(users[2].password, "pw3");  // carriage return dropped
    EXPECT_EQ(users[0].rights, 3);
    EXPECT_EQ(users[3].rights, 7);
    const char* bad[] = {
        "0:zero:x\n", "12:a\n",      "1:a:b\n1:c:d\n", "1:a:b\n2:a:d\n", "1:a:0123456789abcdef\n",
        "1::pw\n",    "1:a:b:256\n", "x1:a:b\n"};
    for (const char* text : bad) {
        EXPECT_FALSE(UsersFile::Parse(text, &users, &error)) << text;
        EXPECT_NE(error.find("line"), std::string::npos);
    }
}

TEST_F(ConfServerTest, FixturesDecodeAndTheServersRecordsMatchThem) {
    TestClient a;
    ASSERT_TRUE(a.Connect(server_->TcpPort()));
    a.SendRaw(Fixture("hello.hex"));
    a.SendRaw(Fixture("login_2000.hex"));
    auto ok = a.Expect(2, 2001);
    ASSERT_TRUE(ok);
    EXPECT_EQ(WholeFrame(*ok), Fixture("login_2001.hex"));

    // meeting_100.hex is a text of user 1001 in meeting 1: relayed as it stands to the members.
    ASSERT_EQ(Create(a, 1001, ""), 1u);
    Enter(a, 1001, 1);
    a.SendRaw(Fixture("meeting_100.hex"));
    auto data = a.Expect(1, 100);
    ASSERT_TRUE(data);
    EXPECT_EQ(WholeFrame(*data), Fixture("meeting_100.hex"));
}

TEST_F(ConfServerTest, EachLoginRefusalHasItsReason) {
    struct Case {
        const char* what;
        bool hello;
        uint32_t user;
        const char* password;
        uint32_t version;
        uint32_t reason;
    };
    // clang-format off
    const Case cases[] = {
        {"no hello first", false, 1002, "pw2", 0x100000FA, 2032},
        {"version too low", true, 1002, "pw2", 0x10000000 | 150, 2033},
        {"unknown id", true, 4242, "pw2", 0x100000FA, 2034},
        {"wrong password", true, 1002, "nope", 0x100000FA, 2037},
        {"already online", true, 1001, "secret1", 0x100000FA, 2035},
    };
    // clang-format on
    server_.reset();
    EngineOptions engine;
    engine.minVersion = 200;
    engine.maxOnline = 2;
    StartServer(engine);
    auto alice = LoggedIn(1001, "secret1");
    for (const Case& c : cases) {
        TestClient client;
        ASSERT_TRUE(client.Connect(server_->TcpPort()));
        if (c.hello) client.SendHello();
        client.SendLogin(LoginRecord(2000, c.user, c.version, c.password));
        auto failed = client.Expect(2, 2002);
        ASSERT_TRUE(failed) << c.what;
        EXPECT_EQ(failed->Word(8), c.reason) << c.what;
    }
    auto bob = LoggedIn(1002, "pw2");
    TestClient third;
    ASSERT_TRUE(third.Connect(server_->TcpPort()));
    third.SendHello();
    third.SendLogin(LoginRecord(2000, 1003, 0x100000FA, "pw3"));
    auto full = third.Expect(2, 2002);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->Word(8), 2044u);
}

TEST_F(ConfServerTest, LoginByNameAssignsTheIdThenChecksThe2040) {
    TestClient bob;
    ASSERT_TRUE(bob.Connect(server_->TcpPort()));
    bob.SendHello();
    Bytes byName = LoginRecord(2028, 0, 0x100000FA, "pw2");
    std::memcpy(&byName[1060], "bob", 3);
    bob.SendLogin(byName);
    auto assigned = bob.Expect(2, 2029);
    ASSERT_TRUE(assigned);
    EXPECT_EQ(assigned->Word(4), 1002u);
    bob.SendLogin(LoginRecord(2040, 1002, 0x100000FA, "pw2"));
    auto ok = bob.Expect(2, 2001);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->Word(4), 1002u);

    // An unknown name becomes a guest; a 2040 for another id than the one assigned is refused.
    TestClient guest, cheat;
    Bytes guestName = LoginRecord(2028, 0, 0x100000FA);
    std::memcpy(&guestName[1060], "visitor", 7);
    for (TestClient* c : {&guest, &cheat}) {
        ASSERT_TRUE(c->Connect(server_->TcpPort()));
        c->SendHello();
        c->SendLogin(guestName);
    }
    auto guestId = guest.Expect(2, 2029);
    auto cheatId = cheat.Expect(2, 2029);
    ASSERT_TRUE(guestId && cheatId);
    EXPECT_NE(guestId->Word(4), cheatId->Word(4));
    guest.SendLogin(LoginRecord(2040, guestId->Word(4), 0x100000FA));
    EXPECT_TRUE(guest.Expect(2, 2001));
    cheat.SendLogin(LoginRecord(2040, 1001, 0x100000FA));
    auto refused = cheat.Expect(2, 2002);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Word(8), 2032u);

    // With guests off an unknown name is refused with 2038.
    server_.reset();
    EngineOptions noGuests;
    noGuests.allowGuests = false;
    StartServer(noGuests);
    TestClient stranger;
    ASSERT_TRUE(stranger.Connect(server_->TcpPort()));
    stranger.SendHello();
    stranger.SendLogin(guestName);
    auto noAuto = stranger.Expect(2, 2002);
    ASSERT_TRUE(noAuto);
    EXPECT_EQ(noAuto->Word(8), 2038u);
}

TEST_F(ConfServerTest, AGuestNeverTakesTheIdOfAnAccountOrOfAUserOnLine) {
    // Guest ids counted from alice's id would run over all four accounts.
    server_.reset();
    EngineOptions engine;
    engine.guestBase = 1001;
    StartServer(engine);
    TestClient guest;
    ASSERT_TRUE(guest.Connect(server_->TcpPort()));
    guest.SendHello();
    Bytes byName = LoginRecord(2028, 0, 0x100000FA);
    std::memcpy(&byName[1060], "visitor", 7);
    guest.SendLogin(byName);
    auto assigned = guest.Expect(2, 2029);
    ASSERT_TRUE(assigned);
    const uint32_t id = assigned->Word(4);
    EXPECT_EQ(id, 1005u);
    guest.SendLogin(LoginRecord(2040, id, 0x100000FA));
    ASSERT_TRUE(guest.Expect(2, 2001));
    guest.SendLogin(LoginRecord(2003, id, 0));
    auto own = guest.Expect(2, 2004);
    ASSERT_TRUE(own);
    EXPECT_EQ(Text(own->payload, 56 + 5, 30), "visitor");
    EXPECT_EQ(Bytes(own->payload.begin() + 56 + 35, own->payload.begin() + 56 + 51), Bytes(16, 0));
}

TEST_F(ConfServerTest, DirectoryListsOnlineUsersAndHidesOthersPasswords) {
    auto alice = LoggedIn(1001, "secret1");
    auto bob = LoggedIn(1002, "pw2");
    auto announced = alice->Expect(2, 2001);  // bob's login reaches alice
    ASSERT_TRUE(announced);
    EXPECT_EQ(announced->Word(4), 1002u);

    alice->SendLogin(LoginRecord(2011, 1001, 0, "secret1"));
    auto page = alice->Expect(2, 2011);
    ASSERT_TRUE(page);
    EXPECT_NE(page->Word(12), 0u);  // serial
    EXPECT_EQ(page->Word(16), 1u);  // page 1
    EXPECT_EQ(page->Word(20), 1u);  // of 1
    ASSERT_EQ(page->Word(24), 2u);
    EXPECT_EQ(page->Word(28), 1001u);
    EXPECT_EQ(page->Word(32), 1002u);

    alice->SendLogin(LoginRecord(2003, 1001, 0, "secret1"));  // 0: the own record
    auto own = alice->Expect(2, 2004);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Word(8), 1001u);
    EXPECT_EQ(own->Word(56), 1001u);
    EXPECT_EQ(Text(own->payload, 56 + 5, 30), "alice");
    EXPECT_EQ(Text(own->payload, 56 + 35, 16), "secret1");
    EXPECT_EQ(own->Word(1060), 1u);  // on line

    bob->SendLogin(LoginRecord(2003, 1002, 1001, "pw2"));
    auto other = bob->Expect(2, 2004);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Word(4), 1001u);
    EXPECT_EQ(Text(other->payload, 56 + 5, 30), "alice");
    EXPECT_EQ(Bytes(other->payload.begin() + 56 + 35, other->payload.begin() + 56 + 51), Bytes(16, 0));

    bob->SendLogin(LoginRecord(2003, 1002, 1004, "pw2"));  // off line, administrator rights
    auto offline = bob->Expect(2, 2004);
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->payload[56 + 112], 7);
    EXPECT_EQ(offline->Word(1060), 0u);
}

TEST_F(ConfServerTest, RelayCarriesTheTrueSender) {
    auto alice = LoggedIn(1001, "secret1");
    auto bob = LoggedIn(1002, "pw2");
    Bytes relay = LoginRecord(2008, 1003, 1002, "secret1");  // claims to come from carol
    test::SetU32(relay, 12, 1997);
    test::SetU32(relay, 16, 5);
    std::memcpy(&relay[20], "\x01note", 5);
    alice->SendLogin(relay);
    auto got = bob->Expect(2, 2008);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Word(4), 1001u);
    EXPECT_EQ(got->Word(8), 1002u);
    ASSERT_EQ(got->Word(16), 5u);
    EXPECT_EQ(Text(got->payload, 20, 5), "\x01note");
    EXPECT_EQ(Bytes(got->payload.begin() + 25, got->payload.end()), Bytes(1460 - 25, 0));
}

TEST_F(ConfServerTest, CreateListEnterWithPasswordAndLeave) {
    auto alice = LoggedIn(1001, "secret1");
    auto bob = LoggedIn(1002, "pw2");
    const uint32_t id = Create(*alice, 1001, "door");
    auto heard = bob->Expect(1, 1002);  // everyone on line hears of it
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->Word(4), 1001u);
    EXPECT_EQ(heard->Word(8), id);

    bob->SendMeeting(MeetingRecord(1019, 1002, 0, 0, {}));
    auto list = bob->Expect(1, 1020);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Word(28 + 8), 1u);
    EXPECT_EQ(list->Word(28 + 12), id);

    // The password is the chairman's to see; others only learn that there is one.
    alice->SendMeeting(MeetingRecord(1032, 1001, id, 0, {}));
    bob->SendMeeting(MeetingRecord(1032, 1002, id, 0, {}));
    auto mine = alice->Expect(1, 1033);
    auto theirs = bob->Expect(1, 1033);
    ASSERT_TRUE(mine && theirs);
    EXPECT_EQ(mine->Word(28 + 4), 1001u);
    EXPECT_EQ(Text(mine->payload, 28 + 20, 32), "Room");
    EXPECT_EQ(Text(mine->payload, 28 + 52, 32), "door");
    EXPECT_FALSE(Text(theirs->payload, 28 + 52, 32).empty());
    EXPECT_NE(Text(theirs->payload, 28 + 52, 32), "door");

    Enter(*alice, 1001, id);  // the chairman needs no password
    Bytes wrong{'d', 'o', 'o', 'x', 0};
    bob->SendMeeting(MeetingRecord(1013, 1002, id, 0, wrong));
    ASSERT_TRUE(bob->Expect(1, 1017));
    Enter(*bob, 1002, id, "door");
    auto bobEntered = alice->Expect(1, 1015);
    ASSERT_TRUE(bobEntered);
    EXPECT_EQ(bobEntered->Word(4), 1002u);
    EXPECT_EQ(bobEntered->Word(12), 1001u);

    bob->SendMeeting(MeetingRecord(1021, 1002, id, 0, {}));
    auto members = bob->Expect(1, 1022);
    ASSERT_TRUE(members);
    EXPECT_NE(members->Word(16), 0u);  // serial
    ASSERT_EQ(members->Word(28 + 8), 2u);
    EXPECT_EQ(members->Word(28 + 12), 1001u);
    EXPECT_EQ(members->Word(28 + 16), 1002u);

    bob->SendMeeting(MeetingRecord(1014, 1002, id, 0, {}));
    auto bobLeft = bob->Expect(1, 1016);
    auto aliceHears = alice->Expect(1, 1016);
    ASSERT_TRUE(bobLeft && aliceHears);
    EXPECT_EQ(bobLeft->Word(12), 1002u);
    EXPECT_EQ(aliceHears->Word(4), 1002u);
    bob->SendMeeting(MeetingRecord(1014, 1002, id, 0, {}));
    EXPECT_TRUE(bob->Expect(1, 1018));
}

TEST_F(ConfServerTest, MeetingDataReachesEveryMemberStampedWithTheSender) {
    auto alice = LoggedIn(1001, "secret1");
    auto bob = LoggedIn(1002, "pw2");
    auto carol = LoggedIn(1003, "pw3");
    const uint32_t id = Create(*alice, 1001, "");
    Enter(*alice, 1001, id);
    Enter(*bob, 1002, id);
    for (uint32_t code : {100u, 101u}) {
        const Bytes stroke{5, 4, 3, 2, 1};
        bob->SendMeeting(MeetingRecord(code, 1003, id, 5, stroke));  // forged sender field
        for (TestClient* member : {alice.get(), bob.get()}) {
            auto got = member->Expect(1, code);
            ASSERT_TRUE(got) << code;
            EXPECT_EQ(got->Word(4), 1002u);
            EXPECT_EQ(got->Word(20), 5u);
            EXPECT_EQ(Bytes(got->payload.begin() + 28, got->payload.end()), stroke);
        }
    }
    // Data for a meeting the sender is not in goes nowhere; carol, outside, hears nothing of it.
    carol->SendMeeting(MeetingRecord(100, 1003, id, 1, {1}));
    alice->SendLogin(LoginRecord(2011, 1001, 0));
    ASSERT_TRUE(alice->Expect(2, 2011));
    for (const Frame& f : alice->Received()) EXPECT_FALSE(f.channel == 1 && f.Word(4) == 1003u);
    for (const Frame& f : carol->Received()) EXPECT_NE(f.Code(), 100u);
}

TEST_F(ConfServerTest, UdpMediaIsRelayedToTheOtherRegisteredMembers) {
    auto alice = LoggedIn(1001, "secret1");
    auto bob = LoggedIn(1002, "pw2");
    const uint32_t id = Create(*alice, 1001, "");
    Enter(*alice, 1001, id);
    Enter(*bob, 1002, id);
    ASSERT_TRUE(alice->OpenUdp() && bob->OpenUdp());
    alice->SendUdp(server_->UdpPort(), Fixture("udp_hello.hex"));
    bob->SendUdp(server_->UdpPort(), Datagram(102, 0, 1002, {}));
    const auto& traffic = server_->Traffic();
    ASSERT_TRUE(traffic.WaitFor(
        [](const std::vector<TrafficEvent>& events) {
            int hellos = 0;
            for (const auto& e : events) hellos += e.kind == TrafficEvent::Kind::kDatagram && e.Code() == 102;
            return hellos == 2;
        },
        3s));

    for (uint16_t type : {uint16_t{100}, uint16_t{101}}) {
        const Bytes audio(44, 0x5A);
        alice->SendUdp(server_->UdpPort(), Datagram(type, static_cast<uint16_t>(id), 1002, audio));
        auto got = bob->ReceiveUdp();
        ASSERT_TRUE(got) << type;
        EXPECT_EQ(*got, Datagram(type, static_cast<uint16_t>(id), 1001, audio));  // stamped with alice
    }
    // Neither the sender nor a datagram with a wrong length comes back.
    alice->SendUdp(server_->UdpPort(), Datagram(100, static_cast<uint16_t>(id), 1001, {}));
    Bytes bad = Datagram(100, static_cast<uint16_t>(id), 1001, {1, 2, 3});
    bad.pop_back();
    alice->SendUdp(server_->UdpPort(), bad);
    bob->SendUdp(server_->UdpPort(), Datagram(100, static_cast<uint16_t>(id), 1002, {9}));
    auto toAlice = alice->ReceiveUdp();
    ASSERT_TRUE(toAlice);
    EXPECT_EQ(*toAlice, Datagram(100, static_cast<uint16_t>(id), 1002, {9}));
    alice->SendUdp(server_->UdpPort(), Datagram(100, static_cast<uint16_t>(id), 1001, {8}));
    auto toBob = bob->ReceiveUdp();
    ASSERT_TRUE(toBob);
    EXPECT_EQ(toBob->size(), 10u);
    toBob = bob->ReceiveUdp();  // the malformed one was dropped
    ASSERT_TRUE(toBob);
    EXPECT_EQ(*toBob, Datagram(100, static_cast<uint16_t>(id), 1001, {8}));
}

TEST_F(ConfServerTest, MalformedInputDropsOnlyThatClient) {
    auto bob = LoggedIn(1002, "pw2");
    Bytes shortCreate = MeetingRecord(1001, 1001, 0, 0, Bytes(1000, 0));
    Bytes badP = MeetingRecord(100, 1001, 1, 1, {1, 2, 3});
    test::SetU32(badP, 24, 4);
    Bytes bigRelay = LoginRecord(2008, 1001, 1002);
    test::SetU32(bigRelay, 16, 1401);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    auto frame = [](uint32_t n, uint32_t channel, uint32_t l, size_t body) {
        Bytes f(12, 0);
        test::SetU32(f, 0, n);
        test::SetU32(f, 4, channel);
        test::SetU32(f, 8, l);
        f.resize(12 + body, 0);
        return f;
    };
    auto wrap = [](uint32_t channel, const Bytes& payload) {
        Bytes f(12, 0);
        test::SetU32(f, 0, static_cast<uint32_t>(payload.size() + 8));
        test::SetU32(f, 4, channel);
        test::SetU32(f, 8, static_cast<uint32_t>(payload.size()));
        f.insert(f.end(), payload.begin(), payload.end());
        return f;
    };
    // clang-format off
    const Case cases[] = {
        {"frame length below 8", frame(7, 2, 0, 0)},
        {"frame length above 32,000", frame(32001, 1, 31993, 0)},
        {"payload length not N - 8", frame(20, 2, 11, 12)},
        {"short login record", wrap(2, Bytes(100, 0))},
        {"meeting record shorter than its header", wrap(1, Bytes(20, 0))},
        {"meeting payload length mismatch", wrap(1, badP)},
        {"short meeting record in a create", wrap(1, shortCreate)},
        {"relay over 1,400 bytes", wrap(2, bigRelay)},
        {"unknown channel", wrap(3, Bytes(4, 0))},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto alice = LoggedIn(1001, "secret1");
        alice->SendRaw(c.bytes);
        EXPECT_TRUE(alice->WaitClosed()) << c.what;
        // The session waits for a resume meanwhile; end it so that the next case can log in afresh.
        clock_.Advance(EngineOptions{}.resumeGraceMs);
        server_->Wake();
        ASSERT_TRUE(bob->Expect(2, 2006)) << c.what;
    }
    bob->SendLogin(LoginRecord(2011, 1002, 0));
    EXPECT_TRUE(bob->Expect(2, 2011));
}

TEST_F(ConfServerTest, ResumeAfterADroppedConnectionKeepsTheMeeting) {
    auto alice = LoggedIn(1001, "secret1");
    auto bob = LoggedIn(1002, "pw2");
    const uint32_t id = Create(*alice, 1001, "");
    Enter(*alice, 1001, id);
    Enter(*bob, 1002, id);

    ASSERT_TRUE(server_->DropConnection(server_->ConnOfUser(1001)));
    ASSERT_TRUE(alice->WaitClosed());
    ASSERT_TRUE(alice->Connect(server_->TcpPort()));
    alice->SendLogin(LoginRecord(1068, 1001, 0, "secret1"));  // no hello after a reconnect
    auto back = alice->Expect(2, 2001);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Word(4), 1001u);
    bob->SendMeeting(MeetingRecord(100, 1002, id, 1, {7}));
    auto data = alice->Expect(1, 100);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Word(4), 1002u);

    // A resume with the wrong password is answered by a forced logout.
    TestClient intruder;
    ASSERT_TRUE(intruder.Connect(server_->TcpPort()));
    intruder.SendLogin(LoginRecord(1068, 1002, 0, "guess"));
    EXPECT_TRUE(intruder.Expect(2, 2007));

    // Without a resume in time the session ends and the others hear the leave and the logout.
    ASSERT_TRUE(server_->DropConnection(server_->ConnOfUser(1001)));
    ASSERT_TRUE(alice->WaitClosed());
    clock_.Advance(EngineOptions{}.resumeGraceMs - 1);
    server_->Wake();
    clock_.Advance(1);
    server_->Wake();
    auto left = bob->Expect(1, 1016);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->Word(4), 1001u);
    auto gone = bob->Expect(2, 2006);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->Word(4), 1001u);
}

TEST_F(ConfServerTest, HooksInjectDelayAndRecord) {
    auto alice = LoggedIn(1001, "secret1");
    const ConnId conn = server_->ConnOfUser(1001);
    const Bytes raw{0x10, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x08, 0x00,
                    0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22};
    ASSERT_TRUE(server_->InjectRaw(conn, raw));
    auto injected = alice->Next();
    ASSERT_TRUE(injected);
    EXPECT_EQ(WholeFrame(*injected), raw);

    // Held frames leave only when the server's clock has moved on by the delay.
    server_->SetDelay(conn, 500);
    alice->SendLogin(LoginRecord(2011, 1001, 0));
    const auto& traffic = server_->Traffic();
    auto count = [conn](const std::vector<TrafficEvent>& events, TrafficEvent::Dir dir, uint32_t code) {
        int n = 0;
        for (const auto& e : events) n += e.conn == conn && e.dir == dir && e.Code() == code;
        return n;
    };
    ASSERT_TRUE(traffic.WaitFor(
        [&](const auto& e) { return count(e, TrafficEvent::Dir::kFromClient, 2011) == 1; }, 3s));
    server_->Settle();  // the answer is held now
    EXPECT_EQ(count(traffic.Snapshot(), TrafficEvent::Dir::kToClient, 2011), 0);
    clock_.Advance(499);
    server_->Wake();
    EXPECT_FALSE(alice->Next(100ms));  // a short look: the frame must not have left yet
    clock_.Advance(1);
    server_->Wake();
    EXPECT_TRUE(alice->Expect(2, 2011));
    EXPECT_TRUE(traffic.WaitFor(
        [&](const auto& e) { return count(e, TrafficEvent::Dir::kToClient, 2011) == 1; }, 3s));

    // Everything is recorded per connection and both ways.
    const auto events = traffic.Snapshot();
    EXPECT_EQ(count(events, TrafficEvent::Dir::kFromClient, 2000), 1);
    EXPECT_EQ(count(events, TrafficEvent::Dir::kToClient, 2001), 1);
}

bool WaitForConnections(const ConfServer& server, size_t n) {
    for (int i = 0; i < 2500 && server.OpenConnections() != n; ++i) std::this_thread::sleep_for(2ms);
    return server.OpenConnections() == n;
}

// A peer that does not read what is sent to it is dropped once its queue passes the bound, instead of
// being buffered without end.
TEST_F(ConfServerTest, APeerThatDoesNotReadIsDroppedAtTheQueueBound) {
    server_.reset();
    StartServer({}, [](ServerOptions& o) { o.maxQueuedBytes = 1u << 20; });
    auto alice = LoggedIn(1001, "secret1");
    const ConnId conn = server_->ConnOfUser(1001);
    ASSERT_TRUE(WaitForConnections(*server_, 1));
    Bytes raw(12 + 65536, 0x5A);
    test::SetU32(raw, 0, 8 + 65536);
    // Far more than the socket buffers of both ends hold.
    for (int i = 0; i < 1000 && server_->InjectRaw(conn, raw); ++i) {
    }
    EXPECT_TRUE(WaitForConnections(*server_, 0));
}

// A connection that sends nothing is closed after the idle time-out of the server's clock.
TEST_F(ConfServerTest, IdleConnectionsTimeOut) {
    server_.reset();
    StartServer({}, [](ServerOptions& o) { o.idleTimeoutMs = 5000; });
    TestClient quiet;
    ASSERT_TRUE(quiet.Connect(server_->TcpPort()));
    ASSERT_TRUE(WaitForConnections(*server_, 1));
    clock_.Advance(4999);
    server_->Wake();
    server_->Settle();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(server_->OpenConnections(), 1u);
    clock_.Advance(1);
    server_->Wake();
    EXPECT_TRUE(WaitForConnections(*server_, 0));
}

// Out of descriptors, a pending connection cannot be accepted: the listener rests instead of waking the
// server thread over and over, and accepts again once descriptors are free.
TEST_F(ConfServerTest, RunningOutOfDescriptorsDoesNotSpinAndAcceptingResumes) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    close(probe);
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(probe + 32);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
    close(fillers.back());  // one left: the client's socket takes it, the server's accept finds none
    fillers.pop_back();
    TestClient client;
    const bool connected = client.Connect(server_->TcpPort());
    std::this_thread::sleep_for(50ms);
    const uint64_t before = server_->LoopTurns();
    std::this_thread::sleep_for(500ms);
    const uint64_t turns = server_->LoopTurns() - before;
    const size_t openWhileOut = server_->OpenConnections();
    for (int fd : fillers) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(connected);
    EXPECT_EQ(openWhileOut, 0u);
    EXPECT_LT(turns, 50u);  // resting 100 ms between tries: a handful, where a spinning loop makes thousands
    EXPECT_TRUE(WaitForConnections(*server_, 1));
}

// Asking to watch a desktop: the request reaches only a user of the requester's meeting, only the user
// asked answers it, once; consent starts both sides, a refusal tells the requester, and a requester that
// leaves its meeting withdraws its request.
TEST_F(ConfServerTest, ScreenViewRequestsAreAnsweredOnceByTheUserAsked) {
    auto alice = LoggedIn(1001, "secret1");
    auto bob = LoggedIn(1002, "pw2");
    auto carol = LoggedIn(1003, "pw3");
    const uint32_t meeting = Create(*alice, 1001, "");
    Enter(*alice, 1001, meeting);
    Enter(*bob, 1002, meeting);
    auto count = [](const TestClient& c, uint32_t code) {
        int n = 0;
        for (const Frame& f : c.Received()) n += f.channel == 2 && f.Code() == code;
        return n;
    };
    // Carol is not in the meeting: her desktop cannot be asked for, nor can she ask.
    alice->SendLogin(LoginRecord(2022, 1001, 1003, "secret1"));
    carol->SendLogin(LoginRecord(2022, 1003, 1002, "pw3"));
    alice->SendLogin(LoginRecord(2022, 1001, 1001, "secret1"));  // nor the own one
    // Alice asks Bob; Carol answers in his place, then Bob refuses.
    alice->SendLogin(LoginRecord(2022, 1001, 1002, "secret1"));
    auto asked = bob->Expect(2, 2022);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->Word(4), 1001u);
    carol->SendLogin(LoginRecord(2020, 1003, 1001, "pw3"));
    bob->SendLogin(LoginRecord(2021, 1002, 1001, "pw2"));
    auto refused = alice->Expect(2, 2021);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Word(4), 1002u);
    // The answered request is closed: a late consent starts nothing. (Round trips on Bob's connection make
    // sure the server has read his answers before Alice asks again.)
    auto roundTrip = [](TestClient& c, uint32_t user, const char* password) {
        c.SendLogin(LoginRecord(2003, user, 0, password));
        return c.Expect(2, 2004).has_value();
    };
    bob->SendLogin(LoginRecord(2020, 1002, 1001, "pw2"));
    ASSERT_TRUE(roundTrip(*bob, 1002, "pw2"));
    // Asked again, Bob agrees: both sides hear the start (sharer, viewer), once however often he agrees.
    alice->SendLogin(LoginRecord(2022, 1001, 1002, "secret1"));
    ASSERT_TRUE(bob->Expect(2, 2022));
    bob->SendLogin(LoginRecord(2020, 1002, 1001, "pw2"));
    bob->SendLogin(LoginRecord(2020, 1002, 1001, "pw2"));
    for (TestClient* c : {alice.get(), bob.get()}) {
        auto start = c->Expect(2, 2023);
        ASSERT_TRUE(start);
        EXPECT_EQ(start->Word(4), 1002u);
        EXPECT_EQ(start->Word(8), 1001u);
    }
    ASSERT_TRUE(roundTrip(*bob, 1002, "pw2"));
    // Alice asks, then leaves the meeting before Bob answers: the request is withdrawn.
    alice->SendLogin(LoginRecord(2022, 1001, 1002, "secret1"));
    ASSERT_TRUE(bob->Expect(2, 2022));
    alice->SendMeeting(MeetingRecord(1014, 1001, meeting, 0, {}));
    ASSERT_TRUE(alice->Expect(1, 1016));
    bob->SendLogin(LoginRecord(2020, 1002, 1001, "pw2"));
    // Remote control on and off, in order after everything above.
    auto remoteControlBecomes = [&](bool on) {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (server_->RemoteControlOn(1002) != on && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        return server_->RemoteControlOn(1002) == on;
    };
    bob->SendLogin(LoginRecord(2018, 1002, 0, "pw2"));
    EXPECT_TRUE(remoteControlBecomes(true));
    bob->SendLogin(LoginRecord(2019, 1002, 0, "pw2"));
    EXPECT_TRUE(remoteControlBecomes(false));
    alice->Next(300ms);
    carol->Next(300ms);
    EXPECT_EQ(count(*carol, 2022), 0) << "Carol is not in the meeting";
    EXPECT_EQ(count(*bob, 2022), 3) << "only the requests to Bob from his meeting";
    EXPECT_EQ(count(*alice, 2023), 1) << "one start for the one consent to an open request";
    EXPECT_EQ(count(*bob, 2023), 1);
    EXPECT_EQ(count(*alice, 2021), 1);
}

Bytes TextPayload(const std::string& text) {
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    return b;
}

TEST_F(ConfServerTest, OnlyTheChairmanChangesAMeetingAndEverybodyHearsEachChange) {
    auto alice = LoggedIn(1001, "secret1");
    auto bob = LoggedIn(1002, "pw2");
    const uint32_t id = Create(*alice, 1001, "door");
    ASSERT_TRUE(bob->Expect(1, 1002));

    // A member who is not the chairman changes nothing, whatever user the record names.
    for (uint32_t named : {1002u, 1001u}) {
        bob->SendMeeting(MeetingRecord(1024, named, id, 0, TextPayload("Hijack")));
        bob->SendMeeting(MeetingRecord(1023, named, id, 0, TextPayload("")));
        bob->SendMeeting(MeetingRecord(1062, named, id, 0, Bytes(800, 0xFF)));
    }
    bob->SendMeeting(MeetingRecord(1032, 1002, id, 0, {}));
    auto unchanged = bob->Expect(1, 1033);
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(Text(unchanged->payload, 28 + 20, 32), "Room");
    EXPECT_EQ(test::U32(unchanged->payload, 28 + 484), 0u);  // mode
    EXPECT_FALSE(Text(unchanged->payload, 28 + 52, 32).empty());

    // The chairman's four requests, in the dialog's order; each is followed by the record to everybody.
    Bytes plan(800, 0);
    test::SetU32(plan, 0, 2);       // mode
    test::SetU32(plan, 4, 1002);    // secretary
    test::SetU32(plan, 16, 1002);   // speakers
    test::SetU32(plan, 216, 1002);  // participators
    test::SetU32(plan, 420, 936);
    alice->SendMeeting(MeetingRecord(1024, 1001, id, 0, TextPayload("Renamed")));
    alice->SendMeeting(MeetingRecord(1023, 1001, id, 0, TextPayload("")));
    alice->SendMeeting(MeetingRecord(1025, 1001, id, 0, TextPayload("about")));
    alice->SendMeeting(MeetingRecord(1062, 1001, id, 0, plan));
    struct Step {
        std::string name, description;
        uint32_t mode;
        bool password;
    };
    const Step steps[] = {{"Renamed", "", 0, true},
                          {"Renamed", "", 0, false},
                          {"Renamed", "about", 0, false},
                          {"Renamed", "about", 2, false}};
    for (TestClient* c : {alice.get(), bob.get()}) {
        for (const Step& step : steps) {
            auto info = c->Expect(1, 1033);
            ASSERT_TRUE(info);
            EXPECT_EQ(info->Word(8), id);
            EXPECT_EQ(Text(info->payload, 28 + 20, 32), step.name);
            EXPECT_EQ(Text(info->payload, 28 + 84, 400), step.description);
            EXPECT_EQ(test::U32(info->payload, 28 + 484), step.mode);
            // The chairman sees the password, the others that there is one, until the empty password
            // takes it away.
            const std::string shown = c == alice.get() ? "door" : "********";
            EXPECT_EQ(Text(info->payload, 28 + 52, 32), step.password ? shown : "");
        }
    }
    // Without a password anybody enters now; the new plan made bob a participator.
    Enter(*bob, 1002, id);
}

TEST_F(ConfServerTest, ClosingKickingAndPollingAreCheckedAgainstTheServersOwnRights) {
    auto alice = LoggedIn(1001, "secret1");
    auto bob = LoggedIn(1002, "pw2");
    auto carol = LoggedIn(1003, "pw3");
    auto dave = LoggedIn(1004, "pw4");  // holds the administrator right
    const uint32_t id = Create(*alice, 1001, "");
    Enter(*alice, 1001, id);
    Enter(*bob, 1002, id);
    Enter(*carol, 1003, id);

    // Closing: refused to a member, even with the administrator's marker as its user field.
    for (uint32_t named : {1002u, 666u}) {
        bob->SendMeeting(MeetingRecord(1004, named, id, 0, {}));
        ASSERT_TRUE(bob->Expect(1, 1006)) << named;
    }
    // Taking a member out: refused to a member, done for the chairman.
    carol->SendMeeting(MeetingRecord(1043, 1003, id, 0, {}, 1002));
    alice->SendMeeting(MeetingRecord(1043, 1001, id, 0, {}, 1002));
    auto out = bob->Expect(1, 1016);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Word(4), 1002u);
    auto carolHears = carol->Expect(1, 1016);
    ASSERT_TRUE(carolHears);
    EXPECT_EQ(carolHears->Word(4), 1002u);  // bob's leave, not carol's own

    // The waiting-room poll counts only inside the meeting.
    carol->SendMeeting(MeetingRecord(1083, 1003, id, 0, {}));
    carol->SendMeeting(MeetingRecord(1083, 1003, id, 0, {}));
    bob->SendMeeting(MeetingRecord(1083, 1002, id, 0, {}));
    carol->SendMeeting(MeetingRecord(1032, 1003, id, 0, {}));
    ASSERT_TRUE(carol->Expect(1, 1033));
    server_->Settle();
    EXPECT_EQ(server_->WaitingRoomPolls(1003), 2u);
    EXPECT_EQ(server_->WaitingRoomPolls(1002), 0u);

    // The administrator closes another's meeting: its members leave, everybody hears 1005.
    dave->SendMeeting(MeetingRecord(1004, 666, id, 0, {}));
    for (TestClient* c : {alice.get(), bob.get(), carol.get(), dave.get()}) {
        auto closed = c->Expect(1, 1005);
        ASSERT_TRUE(closed);
        EXPECT_EQ(closed->Word(8), id);
    }
    EXPECT_TRUE(carol->Received().end() !=
                std::find_if(carol->Received().begin(), carol->Received().end(), [](const Frame& f) {
                    return f.channel == 1 && f.Code() == 1016 && f.Word(4) == 1003;
                }));
    bob->SendMeeting(MeetingRecord(1019, 1002, 0, 0, {}));
    auto list = bob->Expect(1, 1020);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Word(28 + 8), 0u);

    // Logging a user out: refused to an ordinary user, done for the administrator.
    bob->SendLogin(LoginRecord(2042, 1002, 1003));
    dave->SendLogin(LoginRecord(2042, 1004, 1003));
    EXPECT_TRUE(carol->Expect(2, 2007));
    auto gone = bob->Expect(2, 2006);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->Word(4), 1003u);
    EXPECT_NE(server_->ConnOfUser(1002), 0u);
    EXPECT_EQ(server_->ConnOfUser(1003), 0u);
}

}  // namespace
}  // namespace confsrv
