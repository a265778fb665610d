// The meeting core against the test conference server, with a headless UI thread, recording targets for
// its windows and fakes for the media objects, windows and lists: logins and refusals, the connection's
// notices, meetings entered and left, the main place, the floor list, media orders, private data, and a
// meeting record file checked byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ConfServer.h"
#include "MeetingCoreFakes.h"
#include "RecordTestSupport.h"
#include "RecordingClient.h"
#include "UsersFile.h"
#include "base/LangText.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "msg/MessageBox.h"
#include "msg/MessageThread.h"
#include "protocol/CoreMessages.h"
#include "support/NetPeers.h"
#include "support/RecordingTarget.h"
#include "support/WaitUntil.h"
#include "sys/Paths.h"
#include "sys/Thread.h"

namespace {

using namespace std::chrono_literals;
using plat::ui::RecordingTarget;
using Bytes = std::vector<uint8_t>;

constexpr char kUsers[] =
    "1001:alice:secret1\n"
    "1002:bob:pw2\n"
    "1003:carol:pw3\n";
const uint32_t kVersion = ClientLoginDealer::MakeVersionWord("2.5", "pro");
constexpr uint32_t kNow = 1700000000;
constexpr char kLanguage[] =
    "[MessageBoxInfo]\n"
    "LoginFailProErr=protocol\nLoginFailProErrTitle=Login\n"
    "LoginFailVerLow=version\nLoginFailVerLowTitle=Login\n"
    "LoginFailIDErr=id\nLoginFailIDErrTitle=Login\n"
    "LoginFailOnline=online\nLoginFailOnlineTitle=Login\n"
    "LoginFailPWDErr=password\nLoginFailPWDErrTitle=Login\n"
    "LoginFailAutoID=by name\nLoginFailAutoIDTitle=Login\n"
    "LoginFailMaxOnline=full\nLoginFailMaxOnlineTitle=Login\n"
    "LgoinFailDefault=refused\nLgoinFailDefaultTitle=Login\n"
    "ErrLoginTimeOut=timed out\nErrLoginTimeOutTitle=Connection\n"
    "ErrLoginFailed=no connection\nErrLoginFailedTitle=Connection\n"
    "ErrEnterMeetingFailed=not entered\nErrEnterMeetingFailedTitle=Meeting\n"
    "[wsprintf_set]\n"
    "OnLine=You are logged in.\n"
    "EnterMeeting= entered.\n"
    "UserEnterMeeting= (unknown) entered.\n"
    "EnterMeetingSuc=You have entered the meeting.\n"
    "UserLeaveMeeting= (unknown) left.\n"
    "SetMainPlace= holds the main place.\n"
    "SetToAdministrator= is an administrator.\n"
    "[others]\n"
    "LeaveMeeting= left.\n";

// A user's record as the test server sends it to other users: the accounts' rights (3), no password.
std::string ServerRecord(uint32_t user, const std::string& name) {
    std::string record = UserRecordBytesFor(user, name);
    record[112] = 3;
    return record;
}

// The members the core's meeting user list shows speaking, in row order.
std::vector<uint32_t> Speaking(CMeetingCore& core) {
    std::vector<uint32_t> users;
    for (const auto& row : core.Members().Rows())
        if (row.state == MeetingUserListModel::State::kSpeaking) users.push_back(row.user);
    // Rows follow the order the records arrive in, which races bob's entry against the own member list.
    std::sort(users.begin(), users.end());
    return users;
}

int Count(EventLog& log, const std::string& line) {
    int n = 0;
    for (const auto& e : log.Events()) n += e == line;
    return n;
}

std::string Box(const std::string& key) {
    return GetLangText("MessageBoxInfo", key) + " | " + GetLangText("MessageBoxInfo", key + "Title");
}

// UTF-16LE of ASCII text, built by hand.
std::string Utf16Le(const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += {c, '\0'};
    return out;
}

class MeetingCoreNet : public ::testing::Test {
protected:
    void SetUp() override {
        // Texts in plain ASCII, so that their bytes are the same in every code page.
        ASSERT_EQ(InstallTestLanguage("lang_test.ini", kLanguage), 0);
        MainUserId = 0;
        PreviousMainUserId = 0;
        CurrentMeetingId = 0;
        MeetingMode = 0;
        MediaMode = kMediaModeLive;
        world_.onUiThread = [this] { return pump_.Thread().IsCurrent(); };
        plat::ui::SetMessageBoxPresenter(
            [this](const std::string& text, const std::string& caption, unsigned) {
                world_.UiNote("box " + text + " | " + caption);
                return plat::ui::IDOK;
            });
        StartServer();
    }
    void TearDown() override {
        cores_.clear();
        clients_.clear();
        plat::ui::SetMessageBoxPresenter({});
        ::unsetenv("PARLEVO_RES");
    }

    void StartServer(confsrv::EngineOptions engine = {}) {
        cores_.clear();
        clients_.clear();
        server_.reset();
        std::string error;
        server_ = confsrv::ConfServer::StartWithUsers(kUsers, engine, &serverClock_, &error);
        ASSERT_TRUE(server_) << error;
    }

    // A core on the test server's ports (or on tcpPort), wired to the fakes and the recording targets.
    CMeetingCore& NewCore(uint16_t tcpPort = 0) {
        config_.tcp_port = tcpPort ? tcpPort : server_->TcpPort();
        config_.udp_port = server_->UdpPort();
        MeetingCoreParts parts = FakeParts(world_, ui_);
        parts.mainWindow = main_.Handle();
        parts.loginDialog = login_.Handle();
        parts.userPage = userPage_.Handle();
        parts.now = [] { return kNow; };
        parts.makeRefreshTimer = [] { return std::make_unique<IdleRefreshTimer>(); };
        cores_.push_back(
            std::make_unique<CMeetingCore>(config_, std::move(parts), testnet::Loopback(), &clock_));
        if (tcpPort != 0 || quietConstruction_) world_.log.Clear();
        return *cores_.back();
    }

    CMeetingCore& LoggedInCore(bool running = true) {
        CMeetingCore& core = NewCore();
        core.SetRunning(running);
        EXPECT_EQ(core.Login(1001, "secret1", kVersion), 0);
        EXPECT_TRUE(WaitUntil([&] { return core.MeetingState().loggedIn.load(); }));
        return core;
    }

    RecordingClient& LoggedInClient(uint32_t user, const std::string& password) {
        clients_.push_back(std::make_unique<RecordingClient>(testnet::Loopback(), server_->TcpPort(),
                                                             server_->UdpPort(), &clock_));
        RecordingClient& c = *clients_.back();
        EXPECT_EQ(c.Login(user, password, kVersion), 0);
        EXPECT_TRUE(c.log.WaitFor("OnLoginResultUI 1 0")) << c.log.Joined();
        return c;
    }

    // Creates a meeting as the core's user (chairman control, code page 936) and returns its id, once the
    // meeting list holds its record.
    uint32_t CreateMeeting(CMeetingCore& core) {
        MeetingPlan plan = MeetingPlan::New();
        plan.SetMode(2);
        plan.SetCodePage(936);
        core.CreateMeeting(1001, "Room", "", "Weekly", plan);
        uint32_t meeting = 0;
        WaitUntil([&] { return (meeting = server_->Traffic().Snapshot().empty() ? 0 : LastCreated()) != 0; });
        core.RequestMeetingInfo(meeting, 1001);
        MeetingInfo info;
        EXPECT_TRUE(WaitUntil([&] { return core.Meetings().GetMeetingInfo(meeting, info); }));
        return meeting;
    }
    uint32_t LastCreated() {
        uint32_t id = 0;
        for (const auto& e : server_->Traffic().Snapshot())
            if (e.dir == confsrv::TrafficEvent::Dir::kToClient && e.channel == 1 && e.Code() == 1002)
                id = static_cast<uint32_t>(e.data[8] | e.data[9] << 8 | e.data[10] << 16 | e.data[11] << 24);
        return id;
    }

    bool WaitForMessage(RecordingTarget& target, uint32_t msg, size_t count = 1) {
        return WaitUntil([&] { return target.RecordsOf(msg).size() >= count; });
    }
    void Inject(uint32_t user, const Bytes& record) {
        ASSERT_TRUE(server_->InjectRaw(server_->ConnOfUser(user), confsrv::MakeFrame(1, record)));
    }

    bool quietConstruction_ = false;  // forget what construction did to the fakes
    plat::ui::HeadlessUiPump pump_;
    CoreFakeWorld world_;
    FakeUi ui_{world_};
    RecordingTarget main_, login_, userPage_;
    // A folder of its own per test: the configuration saves itself when it goes.
    ClientConfig config_{plat::DataFolder() /
                         ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    plat::ManualClock clock_;
    plat::ManualClock serverClock_;
    std::unique_ptr<confsrv::ConfServer> server_;
    std::vector<std::unique_ptr<RecordingClient>> clients_;
    std::vector<std::unique_ptr<CMeetingCore>> cores_;
};

TEST_F(MeetingCoreNet, ConstructionBuildsThePartsAndFallsBackToI420) {
    config_.addsystime = 1;
    world_.failedVideoOpens = 1;
    world_.audioCreated = false;
    CMeetingCore& core = NewCore();
    EXPECT_EQ(world_.videoFormats,
              (std::vector<uint32_t>{ClientConfig::kCaptureFormatRgb24, CMeetingCore::kCaptureFormatI420}));
    EXPECT_EQ(config_.cap_format, CMeetingCore::kCaptureFormatI420);
    EXPECT_TRUE(core.MeetingState().HasSoundOutput());
    EXPECT_TRUE(core.MeetingState().HasCamera());
    EXPECT_FALSE(core.MeetingState().HasAudioCapture());
    const auto events = world_.log.Events();
    for (const char* line : {"main.PreviewSize 320x240", "main.EnableMenuItem 143 1", "video.Preview 1",
                             "video.StartCapture", "video.TimeOverlay 1"})
        EXPECT_EQ(Count(world_.log, line), 1) << line << ": " << world_.log.Joined();
    // The source that did not open is gone before the I420 one is made.
    EXPECT_EQ(world_.mostLiveVideoSources, 1);

    // Rebuilding the camera at another size stops the running source before the new one opens.
    world_.log.Clear();
    EXPECT_EQ(core.CreateVideoCapture(640, 480), 0);
    EXPECT_EQ(world_.log.Events(),
              (std::vector<std::string>{"main.PreviewSize 640x480", "video.Stop", "main.EnableMenuItem 143 1",
                                        "video.Preview 1", "video.StartCapture"}));
    EXPECT_EQ(world_.mostLiveVideoSources, 1);
    EXPECT_TRUE(core.MeetingState().HasCamera());
    core.DestroyVideoCapture();
    EXPECT_EQ(world_.liveVideoSources, 0);
    EXPECT_FALSE(core.MeetingState().HasCamera());

    // Without sound output the camera is not used.
    world_.log.Clear();
    world_.soundOk = false;
    world_.audioCreated = true;
    CMeetingCore& quiet = NewCore();
    EXPECT_FALSE(quiet.MeetingState().HasCamera());
    EXPECT_TRUE(quiet.MeetingState().HasAudioCapture());
    EXPECT_EQ(Count(world_.log, "video.StartCapture"), 0);
}

// A remote tune request is carried out only from the chair or the main place, and only its values in
// range; what changed stays in the settings.
TEST_F(MeetingCoreNet, ARemoteTuneIsCarriedOutOnlyFromTheMainPlaceAndOnlyInRange) {
    CMeetingCore& core = NewCore();
    config_.cap_width = 320, config_.cap_height = 240, config_.framerate = 8, config_.video_quality = 10;
    const auto request = [](uint32_t h, uint32_t w, uint32_t rate, uint32_t q) {
        Bytes b(RemoteTuneRequest::kSize);
        for (uint32_t i = 0, v[4] = {h, w, rate, q}; i < 4; ++i)
            for (int k = 0; k < 4; ++k) b[i * 4 + k] = static_cast<uint8_t>(v[i] >> (8 * k));
        return b;
    };
    const auto tune = [&](uint32_t sender, const Bytes& b) {
        world_.log.Clear();
        core.ApplyRemoteTune(sender, b.data(), b.size());
        return world_.log.Events();
    };
    MainUserId = 1005;
    const Bytes good = request(480, 640, 15, 12);
    EXPECT_TRUE(tune(1007, good).empty());  // neither chairman nor main place
    EXPECT_TRUE(tune(0, good).empty());
    Bytes shortOne = good;
    shortOne.pop_back();
    EXPECT_TRUE(tune(1005, shortOne).empty());
    EXPECT_EQ(tune(1005, good),
              (std::vector<std::string>{"video.Quality 12", "video.Rate 15", "video.Reopen 640x480"}));
    EXPECT_EQ(config_.video_quality, 12);
    EXPECT_EQ(config_.framerate, 15);
    EXPECT_EQ(std::make_pair(config_.cap_width, config_.cap_height), std::make_pair(640, 480));
    // Out of range, a size the camera does not offer, or the same values: nothing happens.
    EXPECT_TRUE(tune(1005, request(600, 800, 31, 21)).empty());
    EXPECT_TRUE(tune(1005, request(480, 640, 15, 12)).empty());
    // A failed reopen leaves the stored size.
    world_.reopenOk = false;
    EXPECT_EQ(tune(1005, request(120, 160, 0, 2)), (std::vector<std::string>{"video.Reopen 160x120"}));
    EXPECT_EQ(config_.cap_width, 640);
    MainUserId = 0;
}

TEST_F(MeetingCoreNet, TheMessageViewIsClearedOnceItHoldsMoreThan400Lines) {
    CMeetingCore& core = NewCore();
    world_.log.Clear();
    for (int i = 0; i < 402; ++i) core.AppendInfoText("line " + std::to_string(i));
    core.AppendInfoTextW(L"wide");
    ASSERT_TRUE(world_.log.WaitFor("view.AddLine wide"));
    EXPECT_EQ(Count(world_.log, "view.Clear"), 1);
    EXPECT_EQ(ui_.Lines(), (std::vector<std::string>{"line 401", "wide"}));
    // Outside a meeting nothing is recorded.
    EXPECT_EQ(core.Recorder().Open("lines.rec"), 0);
    core.AppendInfoText("not recorded");
    ASSERT_EQ(core.Recorder().Close(), 0);
    EXPECT_EQ(ReadWholeFile((plat::DataFolder() / "lines.rec").string()), ExpectedFileHeader(0, 0));
    for (const auto& e : world_.log.Events()) EXPECT_EQ(e.find(" !ui"), std::string::npos) << e;
}

TEST_F(MeetingCoreNet, LoginSuccessTellsBothWindowsThenLogoutClearsTheState) {
    config_.retry_time = 2;
    CMeetingCore& core = LoggedInCore();
    ASSERT_TRUE(WaitForMessage(login_, WM_LOGINRESULT));
    ASSERT_TRUE(WaitForMessage(main_, WM_LOGINRESULT));
    for (RecordingTarget* t : {&main_, &login_}) {
        const auto r = t->RecordsOf(WM_LOGINRESULT);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_TRUE(r[0].sent);
        EXPECT_EQ(r[0].wParam, 1u);
    }
    EXPECT_EQ(core.MeetingState().GetOwnUserId(), 1001u);
    EXPECT_EQ(config_.userid, 1001u);
    EXPECT_TRUE(world_.log.WaitFor("view.AddLine " + GetLangFormat("OnLine")));
    // Request 1082 follows the login.
    EXPECT_TRUE(server_->Traffic().WaitFor(
        [](const std::vector<confsrv::TrafficEvent>& events) {
            for (const auto& e : events)
                if (e.dir == confsrv::TrafficEvent::Dir::kFromClient && e.channel == 1 && e.Code() == 1082)
                    return true;
            return false;
        },
        5s));

    core.Logout();
    ASSERT_TRUE(WaitForMessage(main_, WM_LOGGEDOUT));
    EXPECT_TRUE(main_.RecordsOf(WM_LOGGEDOUT)[0].sent);
    EXPECT_FALSE(core.MeetingState().loggedIn);
    EXPECT_EQ(core.MeetingState().GetOwnUserId(), 0u);
    EXPECT_EQ(core.State(), CMeetingClient::kLoggedOut);
    EXPECT_EQ(Count(world_.log, "exit -1"), 0);
}

TEST_F(MeetingCoreNet, EachRefusalShowsItsReasonOnTheUiThreadThenExitsThroughTheControlledExit) {
    confsrv::EngineOptions engine;
    engine.minVersion = 200;
    engine.maxOnline = 1;
    engine.allowGuests = false;
    StartServer(engine);
    RecordingClient& alice = LoggedInClient(1001, "secret1");
    (void)alice;
    struct Case {
        const char* name;
        uint32_t user;
        const char* password;
        uint32_t version;
        const char* key;
    };
    // clang-format off
    const Case cases[] = {
        {"", 1002, "pw2", ClientLoginDealer::MakeVersionWord("1.5", "pro"), "LoginFailVerLow"},
        {"", 4242, "pw2", kVersion, "LoginFailIDErr"},
        {"", 1002, "nope", kVersion, "LoginFailPWDErr"},
        {"", 1001, "secret1", kVersion, "LoginFailOnline"},
        {"nobody", 0, "", kVersion, "LoginFailAutoID"},
        {"", 1002, "pw2", kVersion, "LoginFailMaxOnline"},
    };
    // clang-format on
    quietConstruction_ = true;
    for (const Case& c : cases) {
        login_.Clear();
        CMeetingCore& core = NewCore();
        core.SetLoginName(c.name);
        ASSERT_EQ(core.Login(c.user, c.password, c.version), 0) << c.key;
        ASSERT_TRUE(world_.log.WaitFor("exit -1")) << c.key << ": " << world_.log.Joined();
        // The box, then the failed result to the login dialog, then the exit, all on the UI thread.
        EXPECT_EQ(world_.log.Events(), (std::vector<std::string>{"box " + Box(c.key), "exit -1"})) << c.key;
        const auto r = login_.RecordsOf(WM_LOGINRESULT);
        ASSERT_EQ(r.size(), 1u) << c.key;
        EXPECT_EQ(r[0].wParam, 0u);
        EXPECT_TRUE(r[0].sent);
        EXPECT_TRUE(main_.RecordsOf(WM_LOGINRESULT).empty());
        EXPECT_EQ(core.MeetingState().GetOwnUserId(), 0u);
        cores_.clear();
    }

    // A protocol refusal (2032), and a reason the client does not know (2036), which shows the default.
    const std::pair<uint32_t, const char*> scripted[] = {{2032, "LoginFailProErr"},
                                                         {2036, "LgoinFailDefault"}};
    for (const auto& [reason, key] : scripted) {
        testnet::ScriptedServer refuser([reason = reason](testnet::Conn& conn) {
            conn.Read(12 + 12 + 12 + 1460);
            conn.Write(confsrv::MakeFrame(2, confsrv::MakeLoginRecord(2002, 1002, reason)));
            conn.ReadUntilClosed(2000);
        });
        world_.log.Clear();
        CMeetingCore& core = NewCore(refuser.Port());
        ASSERT_EQ(core.Login(1002, "pw2", kVersion), 0);
        ASSERT_TRUE(world_.log.WaitFor("exit -1")) << world_.log.Joined();
        EXPECT_EQ(world_.log.Events(), (std::vector<std::string>{"box " + Box(key), "exit -1"})) << reason;
        cores_.clear();
    }
}

TEST_F(MeetingCoreNet, ConnectionFailuresReturnToTheLoginDialog) {
    // Nothing listening: the box, and the login dialog's inputs again, on the UI thread.
    CMeetingCore& nowhere = NewCore(testnet::FreeTcpPort());
    ASSERT_EQ(nowhere.Login(1001, "secret1", kVersion), 0);
    ASSERT_TRUE(world_.log.WaitFor("login.EnableInput 1")) << world_.log.Joined();
    EXPECT_EQ(world_.log.Events(),
              (std::vector<std::string>{"box " + Box("ErrLoginFailed"), "login.EnableInput 1"}));

    // A server that closes during the login: a time-out, answered to the login dialog.
    testnet::ScriptedServer closer([](testnet::Conn& conn) {
        conn.Read(24 + 1472);
        conn.Close();
    });
    world_.log.Clear();
    CMeetingCore& core = NewCore(closer.Port());
    ASSERT_EQ(core.Login(1001, "secret1", kVersion), 0);
    ASSERT_TRUE(WaitForMessage(login_, WM_LOGINRESULT)) << world_.log.Joined();
    EXPECT_EQ(login_.RecordsOf(WM_LOGINRESULT)[0].wParam, 0u);
    EXPECT_EQ(world_.log.Events(), (std::vector<std::string>{"box " + Box("ErrLoginTimeOut")}));
    EXPECT_EQ(Count(world_.log, "exit -1"), 0);
}

TEST_F(MeetingCoreNet, ALostConnectionIsRetriedWithNoticesThenReportedAsLoggedOut) {
    config_.retry_time = 3;
    CMeetingCore& core = LoggedInCore();
    ASSERT_TRUE(server_->DropConnection(server_->ConnOfUser(1001)));
    ASSERT_TRUE(world_.log.WaitFor("view.AddLine Resumed!")) << world_.log.Joined();
    EXPECT_EQ(Count(world_.log, "view.AddLine Lost!Connect Again,Time 1 ..."), 1) << world_.log.Joined();
    EXPECT_TRUE(core.MeetingState().loggedIn);
    EXPECT_TRUE(main_.RecordsOf(WM_LOGGEDOUT).empty());

    // Without attempts left the loss is final: the main window hears of it once.
    core.SetRetryCount(0);
    ASSERT_TRUE(WaitUntil([&] { return server_->ConnOfUser(1001) != 0; }));
    ASSERT_TRUE(server_->DropConnection(server_->ConnOfUser(1001)));
    ASSERT_TRUE(WaitForMessage(main_, WM_LOGGEDOUT));
    EXPECT_FALSE(core.MeetingState().loggedIn);
    EXPECT_EQ(core.MeetingState().GetOwnUserId(), 0u);
    cores_.clear();
    EXPECT_EQ(main_.RecordsOf(WM_LOGGEDOUT).size(), 1u);
}

TEST_F(MeetingCoreNet, AScriptedMeetingIsRecordedByteByByte) {
    const std::string bobRecord = ServerRecord(1002, "bob");
    // Carol logs in before the core: its directory hears of her only when she is a member and it asks.
    RecordingClient& carol = LoggedInClient(1003, "pw3");
    CMeetingCore& core = LoggedInCore();
    FakePresentation presentation(world_);
    core.SetPresentationEvents(&presentation);
    RecordingClient& bob = LoggedInClient(1002, "pw2");
    UserRecord known;
    ASSERT_TRUE(WaitUntil([&] { return core.Directory().GetUserRecord(1002, known); }));

    // Entering the meeting just created, taking the main place on entry.
    const uint32_t meeting = CreateMeeting(core);
    ui_.takeMainPlace = true;
    ASSERT_TRUE(core.EnterMeeting(meeting, 1001, ""));
    ASSERT_TRUE(WaitForMessage(main_, WM_MEETINGENTERED));
    ASSERT_TRUE(WaitForMessage(main_, WM_MAINSPEAKER));
    EXPECT_EQ(main_.RecordsOf(WM_MAINSPEAKER)[0].wParam, 1001u);
    EXPECT_TRUE(world_.log.WaitFor("view.AddLine " + GetLangFormat("EnterMeetingSuc")));
    EXPECT_TRUE(world_.log.WaitFor("presentation.Event 1 3 1"));
    EXPECT_TRUE(world_.log.WaitFor("main.ClickMute"));
    EXPECT_TRUE(world_.log.WaitFor("audio.Start"));
    EXPECT_TRUE(world_.log.WaitFor("video.Resume"));
    EXPECT_TRUE(world_.log.WaitFor("main.SetTitle Room"));
    // The main-place window is blanked for nobody on entry, then shows the own user.
    EXPECT_TRUE(world_.log.WaitFor("main.ShowUser 1001"));
    EXPECT_EQ(Count(world_.log, "main.Blank"), 1);
    EXPECT_EQ(Count(world_.log, "main.ShowUser 0"), 1);
    EXPECT_EQ(CurrentMeetingId, meeting);
    EXPECT_EQ(MainUserId, 1001u);
    EXPECT_TRUE(core.MeetingState().IsChair());
    EXPECT_TRUE(core.IsVideoSending() && core.IsAudioSending());
    for (const auto& e : world_.log.Events()) EXPECT_EQ(e.find(" !ui"), std::string::npos) << e;

    // Everything the entry led to (the own main-place text coming back from the server, the record being
    // dispatched, lines shown on the UI thread) is done before the recording starts.
    ASSERT_TRUE(world_.log.WaitFor("view.AddLine alice " + GetLangFormat("SetMainPlace")));
    ASSERT_TRUE(WaitUntil([&] { return core.Members().HasUser(1001); }));
    { plat::LockGuard dispatched(core.DispatchLock()); }
    ASSERT_TRUE(plat::ui::RunOnUiThread([] {}, true));
    ASSERT_EQ(core.StartRecording("meeting.rec"), 0);
    bob.EnterMeeting(meeting, 1002, "");
    ASSERT_TRUE(WaitForMessage(main_, WM_USERENTERED, 1));
    carol.EnterMeeting(meeting, 1003, "");
    ASSERT_TRUE(WaitForMessage(main_, WM_USERENTERED, 2));
    bob.SetMainVideo(meeting, 1002, 1002, 1);
    ASSERT_TRUE(WaitForMessage(main_, WM_MAINSPEAKER, 2));
    EXPECT_TRUE(world_.log.WaitFor("video.Pause"));
    EXPECT_TRUE(world_.log.WaitFor("audio.Stop"));
    EXPECT_FALSE(core.IsVideoSending() || core.IsAudioSending());
    // The meeting user list asked for carol's record when she entered: she leaves by name.
    ASSERT_TRUE(WaitUntil([&] { return core.Directory().GetUserRecord(1003, known); }));
    carol.LeaveMeeting(meeting, 1003);
    ASSERT_TRUE(world_.log.WaitFor("view.AddLine carol " + GetLangText("others", "LeaveMeeting")));
    bob.LeaveMeeting(meeting, 1002);
    ASSERT_TRUE(world_.log.WaitFor("view.AddLine bob " + GetLangText("others", "LeaveMeeting")));
    // The line can show before the parser has written the leave event; the dispatch lock is free once the
    // whole record has been handled.
    { plat::LockGuard dispatched(core.DispatchLock()); }
    EXPECT_EQ(MainUserId, 0u);  // bob held it
    ASSERT_EQ(core.StopRecording(), 0);

    const auto entered = main_.RecordsOf(WM_USERENTERED);
    EXPECT_EQ(entered[0].wParam, 1002u);
    EXPECT_EQ(entered[1].wParam, 1003u);
    const std::string zeros(940, '\0');
    std::string expected = ExpectedFileHeader(0, 0);
    // The opening list of users; no password reaches the file. Texts end in their terminator.
    expected += ExpectedRecord(8, 11014, 0, 1001, kNow, ServerRecord(1001, "alice"));
    expected += ExpectedRecord(1, 1, 0, 0, kNow, Utf16Le("bob " + GetLangFormat("EnterMeeting") + '\0'));
    expected += ExpectedRecord(8, 11014, 0, 1002, kNow, bobRecord);
    expected += ExpectedRecord(1, 0, 0, 0, kNow, "1003 " + GetLangFormat("UserEnterMeeting") + '\0');
    expected += ExpectedRecord(8, 11014, 0, 1003, kNow, zeros);
    expected +=
        ExpectedRecord(1, 1, 0, 0, kNow, Utf16Le("carol " + GetLangText("others", "LeaveMeeting") + '\0'));
    expected += ExpectedRecord(8, 11015, 0, 1003, kNow, ServerRecord(1003, "carol"));
    expected +=
        ExpectedRecord(1, 1, 0, 0, kNow, Utf16Le("bob " + GetLangText("others", "LeaveMeeting") + '\0'));
    expected += ExpectedRecord(8, 11015, 0, 1002, kNow, bobRecord);
    EXPECT_EQ(ReadWholeFile((plat::DataFolder() / "meeting.rec").string()), expected);

    // Leaving: the main window is told (sent), the ids and the chair are cleared, and lines after it are
    // not recorded.
    core.LeaveMeeting(meeting, 1001);
    ASSERT_TRUE(WaitForMessage(main_, WM_MEETINGLEFT));
    EXPECT_TRUE(main_.RecordsOf(WM_MEETINGLEFT)[0].sent);
    EXPECT_EQ(CurrentMeetingId, 0u);
    EXPECT_EQ(core.MeetingState().GetMeetingId(), 0u);
    EXPECT_FALSE(core.MeetingState().IsChair());
}

TEST_F(MeetingCoreNet, FloorListMediaOrdersPrivateDataAndNotes) {
    // Entered before the main window is ready: shown only once it is.
    CMeetingCore& core = LoggedInCore(false);
    RecordingClient& bob = LoggedInClient(1002, "pw2");
    const uint32_t meeting = CreateMeeting(core);
    const std::string m = std::to_string(meeting);
    ASSERT_TRUE(core.EnterMeeting(meeting, 1001, ""));
    ASSERT_TRUE(WaitUntil([&] { return CurrentMeetingId == meeting; }));
    ASSERT_TRUE(bob.EnterMeeting(meeting, 1002, ""));
    ASSERT_TRUE(bob.log.WaitFor("OnEnterMeeting 1002 " + m + " 1"));
    EXPECT_TRUE(main_.RecordsOf(WM_MEETINGENTERED).empty());
    core.SetRunning(true);
    ASSERT_TRUE(WaitForMessage(main_, WM_MEETINGENTERED));

    // An entry the server refuses is shown over the main window.
    ASSERT_TRUE(core.EnterMeeting(meeting + 100, 1001, ""));
    ASSERT_TRUE(world_.log.WaitFor("box " + Box("ErrEnterMeetingFailed"))) << world_.log.Joined();
    EXPECT_EQ(CurrentMeetingId, meeting);

    // The floor list 1066 replaces the holders and marks them speaking in the meeting user list (bob's
    // record, asked for when he entered, also asked the user page to open his video).
    ASSERT_TRUE(WaitUntil([&] { return core.Members().HasUser(1002); }));
    ASSERT_TRUE(WaitForMessage(userPage_, WM_OPENUSERVIDEO));
    const std::vector<uint32_t> before = Speaking(core);
    EXPECT_EQ(std::count(before.begin(), before.end(), 1002u), 0);
    const uint32_t ids[] = {1002, 1003, 1001};
    const Bytes page = confsrv::MakeIdPage(1, 1, ids, 3);
    Inject(1001, confsrv::MakeMeetingRecord(1066, 1002, meeting, 0, 0, 0, page.data(), page.size()));
    ASSERT_TRUE(WaitUntil([&] { return Speaking(core) == std::vector<uint32_t>{1001, 1002}; }));
    EXPECT_EQ(core.Floor().Snapshot(), (std::vector<uint32_t>{1002, 1003, 1001}));

    // Media orders: 1009 acts only for the current meeting, the own user as target and "on".
    const uint8_t none[1] = {0};
    Inject(1001, confsrv::MakeMeetingRecord(1009, 1002, meeting + 1, 1001, 0, 3, none, 1));
    Inject(1001, confsrv::MakeMeetingRecord(1009, 1002, meeting, 1002, 0, 3, none, 1));
    Inject(1001, confsrv::MakeMeetingRecord(1010, 1002, meeting, 1001, 0, 3, none, 1));
    Inject(1001, confsrv::MakeMeetingRecord(1009, 1002, meeting, 1001, 0, 2, none, 1));
    ASSERT_TRUE(world_.log.WaitFor("video.Resume"));
    EXPECT_EQ(Count(world_.log, "audio.Start"), 0);
    EXPECT_TRUE(core.IsVideoSending());
    // 1056 and 1057 (requests relayed by the server) start and stop without those checks.
    bob.RequestMediaStart(meeting, 1002, 1001, 3);
    ASSERT_TRUE(world_.log.WaitFor("audio.Start"));
    bob.RequestMediaStop(meeting, 1002, 1001, 2);
    ASSERT_TRUE(world_.log.WaitFor("video.Pause"));
    EXPECT_TRUE(core.IsAudioSending());
    EXPECT_FALSE(core.IsVideoSending());

    // Private data: chat request, open-video request, remote tune (96 bytes; a short one is dropped).
    bob.SendPrivateData(1073, 1002, meeting, 1001, 1, "x");
    bob.SendPrivateData(1074, 1002, meeting, 1001, 1, "x");
    Bytes tune(96);
    for (size_t i = 0; i < tune.size(); ++i) tune[i] = static_cast<uint8_t>(i * 7);
    bob.SendPrivateData(1081, 1002, meeting, 1001, 95, tune.data());
    bob.SendPrivateData(1081, 1002, meeting, 1001, 96, tune.data());
    bob.RequestSpeak(meeting, 1002, 1001);
    ASSERT_TRUE(WaitForMessage(main_, WM_SPEAKREQUEST));
    EXPECT_EQ(main_.RecordsOf(WM_SPEAKREQUEST)[0].wParam, 1002u);
    ASSERT_EQ(main_.RecordsOf(WM_CHATREQUEST).size(), 1u);
    EXPECT_EQ(main_.RecordsOf(WM_CHATREQUEST)[0].wParam, 1002u);
    ASSERT_EQ(userPage_.RecordsOf(WM_OPENUSERVIDEO).size(), 2u);
    EXPECT_EQ(userPage_.RecordsOf(WM_OPENUSERVIDEO)[1].wParam, 1002u);
    const auto tunes = main_.RecordsOf(WM_REMOTETUNE);
    ASSERT_EQ(tunes.size(), 1u);
    EXPECT_FALSE(tunes[0].sent);
    EXPECT_EQ(tunes[0].wParam, 1002u);  // the sender, for the main window's check
    EXPECT_EQ(Bytes(static_cast<const uint8_t*>(tunes[0].payload.get()),
                    static_cast<const uint8_t*>(tunes[0].payload.get()) + 96),
              tune);

    // Made administrator: the chair flag, a meeting text to the others, the menus on the UI thread.
    core.SetAdministrator(meeting, 1001, 1001, 1);
    ASSERT_TRUE(world_.log.WaitFor("main.UpdateChairMenus")) << world_.log.Joined();
    EXPECT_TRUE(core.MeetingState().IsChair());
    const std::string text = "1001 " + GetLangFormat("SetToAdministrator");
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& e : bob.log.Events())
            if (e.rfind("OnMeetingData 1001 " + m + " 1 ", 0) == 0) return true;
        return false;
    }));
    std::string hex;
    for (const auto& e : bob.log.Events())
        if (e.rfind("OnMeetingData 1001 " + m + " 1 ", 0) == 0) hex = e.substr(e.rfind(' ') + 1);
    EXPECT_EQ(hex.substr(16), RecordingClient::Hex(reinterpret_cast<const uint8_t*>(text.c_str()),
                                                   static_cast<uint32_t>(text.size() + 1)));

    // Relayed user messages: a first byte of 0 is file transfer, anything else a note.
    ASSERT_TRUE(bob.SendToUser(1001, "\0abc", 4));
    ASSERT_TRUE(bob.SendToUser(1001, "hi", 2));
    ASSERT_TRUE(WaitForMessage(main_, WM_NOTERECEIVED));
    EXPECT_EQ(Count(world_.log, "files.Packet 1002 4 0"), 1);
    const auto notes = main_.RecordsOf(WM_NOTERECEIVED);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].wParam, 1002u);
    EXPECT_EQ(std::string(static_cast<const char*>(notes[0].payload.get()), 3), std::string("hi\0", 3));

    // Out of the meeting, the capture's next packet switches it off, and the sending flag follows.
    ASSERT_TRUE(core.IsAudioSending());
    core.LeaveMeeting(meeting, 1001);
    ASSERT_TRUE(WaitUntil([&] { return core.MeetingState().GetMeetingId() == 0; }));
    const char packet[4] = {};
    core.OnAudioData(packet, sizeof packet);
    ASSERT_TRUE(world_.log.WaitFor("audio.Stop")) << world_.log.Joined();
    EXPECT_FALSE(core.IsAudioSending());

    for (const auto& e : world_.log.Events()) EXPECT_EQ(e.find(" !ui"), std::string::npos) << e;
}

TEST_F(MeetingCoreNet, AMeetingMissingFromTheListDoesNotKeepTheLastMeetingsMode) {
    CMeetingCore& core = LoggedInCore();
    MeetingMode = kMeetingModeChairControl;  // what the last meeting was
    core.OnEnterMeeting(1001, 4242, true);
    EXPECT_EQ(core.MeetingState().GetMeetingId(), 4242u);
    EXPECT_EQ(MeetingMode.load(), static_cast<int32_t>(MeetingPlan::New().Mode()));
    EXPECT_NE(MeetingMode.load(), kMeetingModeChairControl);
}

}  // namespace
