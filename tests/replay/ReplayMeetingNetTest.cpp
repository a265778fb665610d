// A meeting on the test conference server recorded by the meeting core, then replayed by the record
// player through the same core: every record reaches its window, tool, list or the loudspeaker in the
// order it arrived, progress is posted after every 100 records, and jumps to 0, 50 and 100 % resume at
// a video key frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConfServer.h"
#include "ConfWire.h"
#include "CoreReplayHost.h"
#include "MeetingCoreFakes.h"
#include "RecordPlayer.h"
#include "RecordTestSupport.h"
#include "RecordingClient.h"
#include "base/LangText.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "msg/MessageThread.h"
#include "protocol/CoreMessages.h"
#include "protocol/WireFields.h"
#include "support/NetPeers.h"
#include "support/RecordingTarget.h"
#include "support/WaitUntil.h"
#include "sys/Paths.h"

namespace {

using plat::ui::RecordingTarget;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kAlice = 1001;  // the core
constexpr uint32_t kBob = 1002;    // video in his own window, whiteboard, screen broadcast, texts
constexpr uint32_t kCarol = 1003;  // the main place: video, co-browsing, lecture
constexpr uint32_t kNow = 1700000000;
constexpr char kStamp[] = " ( 2023-11-14 22:13:20 ) ";  // kNow in UTC, as the replay appends it
constexpr int kSteps = 120;
const uint32_t kVersion = ClientLoginDealer::MakeVersionWord("2.5", "pro");
constexpr char kLanguage[] =
    "[wsprintf_set]\n"
    "OnLine=You are logged in.\n"
    "EnterMeeting= entered.\n"
    "UserEnterMeeting= (unknown) entered.\n"
    "EnterMeetingSuc=You have entered the meeting.\n"
    "UserLeaveMeeting= (unknown) left.\n"
    "SetMainPlace= holds the main place.\n"
    "[others]\n"
    "LeaveMeeting= left.\n";

// What the fakes note about the records that a replay hands on; other notes are left out.
const char* const kHandOffs[] = {"window1002.Video ",
                                 "main.Video ",
                                 "tool.Whiteboard ",
                                 "screen.Fragment ",
                                 "tool.Browse ",
                                 "lecture.Receive ",
                                 "view.AddLine ",
                                 "audio ",
                                 "open ",
                                 "close "};

std::vector<std::string> HandOffs(const std::vector<std::string>& events) {
    std::vector<std::string> out;
    for (const std::string& e : events)
        for (const char* prefix : kHandOffs)
            if (e.rfind(prefix, 0) == 0) {
                out.push_back(e);
                break;
            }
    return out;
}

// Bob's video packet of step i: the 22-byte frame header (coded length at 8, key flag at 20) and coded
// bytes; a key frame every tenth step. Its length tells the step.
Bytes BobVideo(int i) {
    Bytes p(22 + 40 + static_cast<size_t>(i), static_cast<uint8_t>(i));
    PutLE32(p.data(), 176);
    PutLE32(p.data() + 4, 144);
    PutLE32(p.data() + 8, static_cast<uint32_t>(p.size() - 22));
    PutLE32(p.data() + 12, 0);
    PutLE32(p.data() + 16, 0);
    p[20] = i % 10 == 0 ? 1 : 0;
    p[21] = 0;
    return p;
}
bool IsBobKeyFrameNote(const std::string& note) {
    const std::string prefix = "window1002.Video ";
    if (note.rfind(prefix, 0) != 0) return false;
    const int step = std::stoi(note.substr(prefix.size())) - 62;
    return step >= 0 && step % 10 == 0;
}

// A meeting text: language id, declared length, the characters.
Bytes Text(const std::string& text) {
    Bytes b(8 + text.size());
    PutLE32(b.data(), 1033);
    PutLE32(b.data() + 4, static_cast<uint32_t>(text.size()));
    std::copy(text.begin(), text.end(), b.begin() + 8);
    return b;
}

// The loudspeaker: notes the sample value of every block the replay mixer gives it.
class NotingSpeaker final : public AudioPlayoutPort {
public:
    explicit NotingSpeaker(CoreFakeWorld& w) : w_(w) {}
    bool IsOk() const override { return true; }
    void Write(const uint8_t* data, uint32_t length) override {
        ASSERT_EQ(length, 320u);
        w_.Note("audio " + std::to_string(static_cast<int16_t>(data[0] | data[1] << 8)));
    }

private:
    CoreFakeWorld& w_;
};

class ReplayMeetingNet : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        ASSERT_EQ(InstallTestLanguage("lang_replay.ini", kLanguage), 0);
        MainUserId = 0;
        CurrentMeetingId = 0;
        MeetingMode = 0;
        MediaMode = kMediaModeLive;
        world_.onUiThread = [this] { return pump_.Thread().IsCurrent(); };
        std::string error;
        server_ = confsrv::ConfServer::StartWithUsers("1001:alice:secret1\n1002:bob:pw2\n1003:carol:pw3\n",
                                                      {}, &serverClock_, &error);
        ASSERT_TRUE(server_) << error;
        config_.tcp_port = server_->TcpPort();
        config_.udp_port = server_->UdpPort();
        MeetingCoreParts parts = FakeParts(world_, ui_);
        parts.mainWindow = main_.Handle();
        parts.userPage = userPage_.Handle();
        parts.lecture = &lecture_;
        parts.now = [] { return kNow; };
        parts.makeRefreshTimer = [] { return std::make_unique<IdleRefreshTimer>(); };
        core_ = std::make_unique<CMeetingCore>(config_, std::move(parts), testnet::Loopback(), &clock_);
        core_->SetRunning(true);
        host_ = std::make_unique<CoreReplayHost>(
            *core_, CoreReplayHost::Targets{userPage_.Handle(), replayDialog_.Handle(), [] {}});
        player_ = std::make_unique<RecordPlayer>(*host_);
        core_->SetReplaySource(player_.get());
    }
    void TearDown() override {
        player_.reset();
        host_.reset();
        clients_.clear();
        core_.reset();
        ::unsetenv("PARLEVO_RES");
        ::unsetenv("TZ");
        ::tzset();
    }

    RecordingClient& Client(uint32_t user, const std::string& password, uint32_t meeting) {
        clients_.push_back(std::make_unique<RecordingClient>(testnet::Loopback(), server_->TcpPort(),
                                                             server_->UdpPort(), &clock_));
        RecordingClient& c = *clients_.back();
        EXPECT_EQ(c.Login(user, password, kVersion), 0);
        EXPECT_TRUE(c.log.WaitFor("OnLoginResultUI 1 0"));
        // The core has the newcomer's record (from the server's notice) before the newcomer enters.
        EXPECT_TRUE(WaitUntil([&] { return Known(user); }));
        EXPECT_TRUE(c.EnterMeeting(meeting, user, ""));
        EXPECT_TRUE(
            c.log.WaitFor("OnEnterMeeting " + std::to_string(user) + " " + std::to_string(meeting) + " 1"));
        return c;
    }
    bool Known(uint32_t user) const {
        UserRecord record;
        return core_->Directory().GetUserRecord(user, record);
    }
    uint32_t EnterNewMeeting() {
        EXPECT_EQ(core_->Login(kAlice, "secret1", kVersion), 0);
        EXPECT_TRUE(WaitUntil([&] { return core_->State() == CMeetingClient::kLoggedIn; }));
        // The answer to the own login's list of users empties the directory; the own record comes after
        // it. The others' records come from the server as they log in.
        EXPECT_TRUE(WaitUntil([&] { return Known(kAlice); }));
        MeetingPlan plan = MeetingPlan::New();
        core_->CreateMeeting(kAlice, "Room", "", "", plan);
        uint32_t meeting = 0;
        EXPECT_TRUE(WaitUntil([&] {
            for (const auto& e : server_->Traffic().Snapshot())
                if (e.dir == confsrv::TrafficEvent::Dir::kToClient && e.channel == 1 && e.Code() == 1002)
                    meeting = GetLE32(e.data.data() + 8);
            return meeting != 0;
        }));
        EXPECT_TRUE(core_->EnterMeeting(meeting, kAlice, ""));
        EXPECT_TRUE(WaitUntil([&] { return core_->MeetingState().GetMeetingId() == meeting; }));
        return meeting;
    }
    // Everything the parser and the UI thread were handed so far has been done.
    void Settle() {
        { plat::LockGuard dispatched(core_->DispatchLock()); }
        // Posted work runs in order: what was queued before the marker has run once it has.
        auto done = std::make_shared<std::atomic<bool>>(false);
        ASSERT_TRUE(plat::ui::RunOnUiThread([done] { *done = true; }, false));
        ASSERT_TRUE(WaitUntil([&] { return done->load(); }));
    }
    // Waits for the fakes to note a hand-off, then for the parser to be done with its record.
    void Expect(const std::string& note) {
        ASSERT_TRUE(world_.log.WaitFor(note)) << note << "\n" << world_.log.Joined();
        Settle();
    }
    // One block of the live mix, recorded with the main place's sound at value.
    void LiveAudio(int16_t value) {
        world_.mainAudioSample = value;
        core_->MixForPlayout();
        world_.Note("audio " + std::to_string(value));
    }
    // The playout asks the replay mixer for one block; the UI thread then shows the lines it was handed,
    // and the user page opens the windows the replay asked for, as the program's would.
    void ReplayBlock() {
        SnippetObserver* mixer;
        {
            std::lock_guard<std::mutex> g(world_.playerLock);
            ASSERT_FALSE(world_.observers.empty());
            mixer = world_.observers.front();
        }
        // The block is noted after the lines and windows that came with it.
        CoreFakeWorld heard;
        NotingSpeaker speaker(heard);
        mixer->GetSnippet(speaker);
        Settle();
        for (const auto& r : userPage_.RecordsOf(WM_OPENUSERVIDEO)) {
            world_.Note("open " + std::to_string(r.wParam));
            ASSERT_EQ(r.wParam, kBob);
            core_->MeetingState().AddUserWindow(kBob, &bobWindow_);
        }
        // Told to close (by the record, and again as the replay ends with it): the window goes.
        if (!windowTarget_.RecordsOf(plat::ui::WM_CLOSE).empty()) {
            world_.Note("close " + std::to_string(kBob));
            core_->MeetingState().RemoveUserWindow(kBob);
        }
        userPage_.Clear();
        windowTarget_.Clear();
        for (const std::string& h : heard.log.Events()) world_.Note(h);
    }
    // Replays blocks until the file ends (the player closes it).
    int ReplayToTheEnd() {
        int blocks = 0;
        while (player_->IsOpen() && blocks < 10 * kSteps) {
            ReplayBlock();
            ++blocks;
        }
        return blocks;
    }
    // Jumps, then returns the first picture (bob's or the main place's) handed on after the jump.
    std::string FirstPictureAfterJumpTo(int percent) {
        player_->SeekToPercent(percent);
        world_.log.Clear();
        for (int i = 0; i < 20 && player_->IsOpen(); ++i) {
            ReplayBlock();
            for (const std::string& e : world_.log.Events())
                if (e.rfind("window1002.Video ", 0) == 0 || e.rfind("main.Video ", 0) == 0) return e;
        }
        return "none";
    }

    plat::ui::HeadlessUiPump pump_;
    CoreFakeWorld world_;
    FakeUi ui_{world_};
    FakeLecture lecture_{world_};
    RecordingTarget main_, userPage_, replayDialog_, windowTarget_;
    FakeUserWindow bobWindow_{world_, kBob, windowTarget_.Handle()};
    ClientConfig config_{plat::DataFolder() / "replay-meeting"};
    plat::ManualClock clock_;
    plat::ManualClock serverClock_;
    std::unique_ptr<confsrv::ConfServer> server_;
    std::unique_ptr<CMeetingCore> core_;
    std::vector<std::unique_ptr<RecordingClient>> clients_;
    std::unique_ptr<CoreReplayHost> host_;
    std::unique_ptr<RecordPlayer> player_;
};

TEST_F(ReplayMeetingNet, ARecordedMeetingReplaysInOrderWithProgressAndJumpsToKeyFrames) {
    const uint32_t meeting = EnterNewMeeting();
    RecordingClient& bob = Client(kBob, "pw2", meeting);
    Expect("view.AddLine bob " + GetLangFormat("EnterMeeting"));  // before the recording starts
    // The opening events list the meeting user list's members: bob is one once his record is in.
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& row : core_->Members().Rows())
            if (row.user == kBob) return true;
        return false;
    }));

    // The recording: the opening events, bob's window, carol coming, then steps of video, tool data,
    // texts and one block of sound each, and at the end carol going and bob's window closing.
    ASSERT_EQ(core_->StartRecording("replay.rec"), 0);
    world_.log.Clear();
    ASSERT_EQ(core_->MeetingState().AddUserWindow(kBob, &bobWindow_), 0);
    world_.Note("open " + std::to_string(kBob));
    int16_t sound = 0;
    LiveAudio(++sound);
    RecordingClient& carol = Client(kCarol, "pw3", meeting);
    Expect("view.AddLine carol " + GetLangFormat("EnterMeeting"));
    LiveAudio(++sound);
    auto fromBob = [&](uint32_t subType, const Bytes& b) {
        bob.SendMeetingData(subType, kBob, meeting, static_cast<uint32_t>(b.size()), b.data());
    };
    auto fromCarolInTheMainPlace = [&](uint32_t subType, const Bytes& b) {
        const Bytes rec = confsrv::MakeMeetingRecord(101, kCarol, meeting, 0, 0, subType, b.data(), b.size());
        carol.Send(1, rec.data(), static_cast<uint32_t>(rec.size()), 1);
    };
    for (int i = 0; i < kSteps; ++i) {
        const Bytes video = BobVideo(i);
        fromBob(2, video);
        Expect("window1002.Video " + std::to_string(video.size()));
        Bytes tool(static_cast<size_t>(1000 * (1 + i % 3) + i), static_cast<uint8_t>(i));
        tool[20] = 0;  // carol's main-place pictures are no key frames: no jump resumes at one
        switch (i % 3) {
            case 0:
                fromBob(5, tool);
                Expect("tool.Whiteboard " + std::to_string(tool.size()));
                break;
            case 1:
                fromBob(6, tool);
                Expect("screen.Fragment " + std::to_string(tool.size()));
                break;
            default:
                fromCarolInTheMainPlace(2, tool);
                Expect("main.Video " + std::to_string(tool.size()));
                break;
        }
        if (i % 4 == 1) {
            const Bytes browse(static_cast<size_t>(4000 + i), 7);
            fromCarolInTheMainPlace(7, browse);
            Expect("tool.Browse " + std::to_string(browse.size()));
        } else if (i % 4 == 3) {
            const Bytes lecture(static_cast<size_t>(5000 + i), 19);
            fromCarolInTheMainPlace(19, lecture);
            Expect("lecture.Receive " + std::to_string(lecture.size()));
        }
        // A text comes last in its step: the replay shows lines on the UI thread, after the records
        // handed on directly.
        if (i % 5 == 4) {
            fromBob(1, Text("line " + std::to_string(i)));
            Expect("view.AddLine line " + std::to_string(i));
        }
        LiveAudio(++sound);
    }
    EXPECT_EQ(MainUserId.load(), kCarol);
    carol.LeaveMeeting(meeting, kCarol);
    Expect("view.AddLine carol " + GetLangText("others", "LeaveMeeting"));
    ASSERT_EQ(core_->MeetingState().RemoveUserWindow(kBob), 0);
    world_.Note("close " + std::to_string(kBob));
    LiveAudio(++sound);
    ASSERT_EQ(core_->StopRecording(), 0);
    const std::vector<std::string> live = HandOffs(world_.log.Events());

    // Offline, as a replay must be: out of the meeting, logged out, the user list emptied.
    core_->LeaveMeeting(meeting, kAlice);
    ASSERT_TRUE(WaitUntil([&] { return !main_.RecordsOf(WM_MEETINGLEFT).empty(); }));
    ASSERT_GE(core_->Logout(), 0);
    ASSERT_TRUE(WaitUntil([&] { return !main_.RecordsOf(WM_LOGGEDOUT).empty(); }));
    // Nothing of the meeting comes in any more (a late user record would fill the list again).
    core_->Shutdown();
    Settle();
    core_->Members().ClearRows();
    userPage_.Clear();

    const std::string path = (plat::DataFolder() / "replay.rec").string();
    const std::string file = ReadWholeFile(path);
    const std::vector<ParsedRecord> records = ParseRecordFile(file);
    ASSERT_GT(records.size(), 300u);

    // The whole file: the same hand-offs in the same order, every line with the time it was recorded.
    world_.log.Clear();
    ASSERT_EQ(player_->Open(path), 0);
    EXPECT_EQ(MediaMode.load(), kMediaModeReplay);
    const int blocks = ReplayToTheEnd();
    EXPECT_EQ(blocks, sound);  // the last record is a block of sound
    EXPECT_FALSE(player_->IsOpen());
    EXPECT_EQ(MediaMode.load(), kMediaModeLive);
    std::vector<std::string> expected;
    for (const std::string& e : live) expected.push_back(e.rfind("view.AddLine ", 0) == 0 ? e + kStamp : e);
    EXPECT_EQ(HandOffs(world_.log.Events()), expected);
    // The meeting user list: alice and bob from the opening events; carol came and went.
    Settle();
    std::vector<uint32_t> rows;
    for (const auto& row : core_->Members().Rows()) rows.push_back(row.user);
    EXPECT_EQ(rows, (std::vector<uint32_t>{kAlice, kBob}));
    ASSERT_TRUE(world_.log.WaitFor("main.ReplayStopped"));
    EXPECT_EQ(main_.RecordsOf(WM_REPLAYSTARTED).size(), 1u);
    EXPECT_EQ(main_.RecordsOf(WM_REPLAYSTOPPED).size(), 1u);

    // A position after records 100, 200, ...: the slot of the offset where that record ends.
    std::vector<plat::ui::WPARAM> wantProgress;
    size_t end = 16;
    for (size_t n = 0; n < records.size(); ++n) {
        end += 24 + records[n].length;
        if ((n + 1) % 100 == 0) wantProgress.push_back(std::min<size_t>(100, end * 100 / file.size()));
    }
    std::vector<plat::ui::WPARAM> progress;
    for (const auto& r : replayDialog_.RecordsOf(WM_REPLAYPROGRESS)) progress.push_back(r.wParam);
    EXPECT_EQ(progress, wantProgress);
    EXPECT_EQ(player_->RecordCount(), records.size());

    // Jumps: ahead to a part not read yet, back to the start, and to the end each resume at one of bob's
    // key frames (the first picture after the start is one too): the index holds that record's offset,
    // and it is the first picture handed on.
    std::map<int64_t, const ParsedRecord*> byOffset;
    for (size_t n = 0, at = 16; n < records.size(); at += 24 + records[n].length, ++n)
        byOffset[static_cast<int64_t>(at)] = &records[n];
    auto isBobKeyFrameRecord = [&](int64_t offset) {
        const auto r = byOffset.find(offset);
        return r != byOffset.end() && r->second->type == kRecordVideo && r->second->user == kBob &&
               r->second->payload.size() > 22 && r->second->payload[20] == 1;
    };
    ASSERT_EQ(player_->Open(path), 0);
    for (int i = 0; i < 10; ++i) ReplayBlock();
    const std::string at50 = FirstPictureAfterJumpTo(50);
    EXPECT_TRUE(isBobKeyFrameRecord(player_->SeekIndexAt(50)));
    EXPECT_TRUE(IsBobKeyFrameNote(at50)) << at50;
    const int step50 = std::stoi(at50.substr(17)) - 62;
    EXPECT_GE(step50, kSteps / 2 - 20);
    EXPECT_LE(step50, kSteps / 2 + 10);
    EXPECT_EQ(FirstPictureAfterJumpTo(0), "window1002.Video 62");
    EXPECT_EQ(player_->SeekIndexAt(0), 16);
    // Back to 50 %: the index holds it now, the same key frame.
    EXPECT_EQ(FirstPictureAfterJumpTo(50), at50);
    EXPECT_EQ(FirstPictureAfterJumpTo(100),
              "window1002.Video " + std::to_string(62 + (kSteps - 1) / 10 * 10));
    EXPECT_TRUE(isBobKeyFrameRecord(player_->SeekIndexAt(100)));
    ReplayToTheEnd();
    EXPECT_FALSE(player_->IsOpen());
}

}  // namespace
