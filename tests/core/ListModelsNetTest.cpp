// Two meeting cores on the test conference server with the core's own list models: both land in the
// server's lobby meeting, each finds the other in its meeting user list and its user directory, the
// meeting in its meeting list once asked for; the own record arrives right after the login, so that a
// camera frame goes out as soon as a member asks for the video.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ConfServer.h"
#include "MeetingCoreFakes.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "msg/MessageBox.h"
#include "msg/MessageThread.h"
#include "support/NetPeers.h"
#include "support/WaitUntil.h"
#include "sys/Paths.h"

namespace {

constexpr char kUsers[] =
    "1001:alice:secret1\n"
    "1002:bob:pw2\n";
const uint32_t kVersion = ClientLoginDealer::MakeVersionWord("2.5", "pro");

class ListModelsNet : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ui::SetMessageBoxPresenter(
            [](const std::string&, const std::string&, unsigned) { return plat::ui::IDOK; });
        confsrv::EngineOptions engine;
        engine.lobby = "Lobby";
        std::string error;
        server_ = confsrv::ConfServer::StartWithUsers(kUsers, engine, nullptr, &error);
        ASSERT_TRUE(server_) << error;
    }
    void TearDown() override {
        cores_.clear();
        plat::ui::SetMessageBoxPresenter({});
    }
    CMeetingCore& Core(uint32_t user, const char* password) {
        configs_.push_back(
            std::make_unique<ClientConfig>(plat::DataFolder() / ("listmodels-" + std::to_string(user))));
        ClientConfig& config = *configs_.back();
        config.tcp_port = server_->TcpPort();
        config.udp_port = server_->UdpPort();
        MeetingCoreParts parts = FakeParts(world_, ui_);
        parts.pause = [](uint32_t) {};
        cores_.push_back(std::make_unique<CMeetingCore>(config, std::move(parts), testnet::Loopback()));
        CMeetingCore& core = *cores_.back();
        core.SetRunning(true);
        EXPECT_EQ(core.Login(user, password, kVersion), 0);
        return core;
    }
    static std::vector<uint32_t> Members(CMeetingCore& core) {
        std::vector<uint32_t> ids;
        for (const auto& row : core.Members().Rows()) ids.push_back(row.user);
        return ids;
    }

    plat::ui::HeadlessUiPump pump_;
    CoreFakeWorld world_;
    FakeUi ui_{world_};
    std::unique_ptr<confsrv::ConfServer> server_;
    std::vector<std::unique_ptr<ClientConfig>> configs_;
    std::vector<std::unique_ptr<CMeetingCore>> cores_;
};

}  // namespace

TEST_F(ListModelsNet, TwoUsersInOneMeetingSeeEachOtherAndTheCameraGoesOutAtOnce) {
    CMeetingCore& alice = Core(1001, "secret1");
    ASSERT_TRUE(WaitUntil([&] { return alice.MeetingState().GetMeetingId() != 0; }));
    CMeetingCore& bob = Core(1002, "pw2");
    const std::vector<uint32_t> both{1001, 1002};
    ASSERT_TRUE(WaitUntil([&] { return Members(alice).size() == 2 && Members(bob).size() == 2; }))
        << Members(alice).size() << " " << Members(bob).size();
    for (CMeetingCore* core : {&alice, &bob}) {
        std::vector<uint32_t> ids = Members(*core);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, both);
        for (const auto& row : core->Members().Rows()) {
            EXPECT_EQ(row.name, row.user == 1001 ? "alice" : "bob");
            EXPECT_EQ(row.state, MeetingUserListModel::State::kUnshared);
        }
    }
    // The directory lists both on line, in the lobby; the meeting list holds the lobby with both.
    ASSERT_TRUE(WaitUntil([&] {
        const auto rows = bob.Directory().Rows();
        return rows.size() == 2 && rows[0].meeting != 0 && rows[1].meeting != 0;
    }));
    EXPECT_EQ(bob.Directory().Rows()[0].user, 1001u);
    // The main window asks for the meeting list once logged in.
    bob.RequestMeetingList(1002);
    ASSERT_TRUE(WaitUntil([&] { return !bob.Meetings().Rows().empty(); }));
    EXPECT_EQ(bob.Meetings().Rows()[0].name, "Lobby");

    // Bob asks for Alice's video: her first camera frame goes out, since her own record came with the login.
    const uint32_t meeting = alice.MeetingState().GetMeetingId();
    UserRecord own;
    EXPECT_TRUE(alice.Directory().GetUserRecord(1001, own));
    bob.RequestMediaStart(meeting, 1002, 1001, kMediaVideo);
    ASSERT_TRUE(WaitUntil([&] { return alice.IsVideoSending(); }));
    const char frame[] = "frame";
    EXPECT_GE(alice.OnVideoData(frame, sizeof frame), 0);

    // Bob leaves: Alice's list drops him, Bob's own rows go.
    bob.LeaveMeeting(meeting, 1002);
    EXPECT_TRUE(WaitUntil([&] { return Members(alice) == std::vector<uint32_t>{1001}; }));
    EXPECT_TRUE(WaitUntil([&] { return Members(bob).empty(); }));
}

// Member-list pages scripted at the server: a newer serial arriving while a list is being collected
// starts over, and a page count in the millions sizes nothing.
TEST_F(ListModelsNet, ScriptedMemberPagesWithSerialsInFlightAndAHugePageCount) {
    CMeetingCore& alice = Core(1001, "secret1");
    ASSERT_TRUE(WaitUntil([&] { return Members(alice) == std::vector<uint32_t>{1001}; }));
    const uint32_t meeting = alice.MeetingState().GetMeetingId();
    const confsrv::ConnId conn = server_->ConnOfUser(1001);
    auto page = [&](uint32_t serial, uint32_t number, uint32_t count, std::vector<uint32_t> ids) {
        const confsrv::Bytes p = confsrv::MakeIdPage(number, count, ids.data(), ids.size());
        ASSERT_TRUE(server_->InjectRaw(
            conn, confsrv::MakeFrame(
                      1, confsrv::MakeMeetingRecord(1022, 1001, meeting, 0, serial, 0, p.data(), p.size()))));
    };
    auto sorted = [&] {
        std::vector<uint32_t> ids = Members(alice);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    page(500, 1, 2, {1001, 1002});  // the first half of a list
    page(501, 1, 1, {1002});        // a newer list overtakes it, whole
    ASSERT_TRUE(WaitUntil([&] { return sorted() == std::vector<uint32_t>{1002}; })) << sorted().size();
    page(600, 3'000'000, 4'000'000'000u, {1001});
    page(601, 1, 1, {1001, 1002});
    ASSERT_TRUE(WaitUntil([&] {
        return sorted() == (std::vector<uint32_t>{1001, 1002});
    })) << sorted().size();
    EXPECT_TRUE(alice.MeetingState().loggedIn.load()) << "the huge page count changed nothing else";
}
