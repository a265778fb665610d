// The meeting core's routing of received meeting data (by code, sub-type and sender), floor commands
// with their rules, camera commands with their access rule, received texts, the stop requests to
// senders without a window, the senders of meeting data and notes against the test server, and its media:
// captured media sent out, the playout mixer with the recording mix, and the replay switch.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ConfServer.h"
#include "ConfWire.h"
#include "FakeCamera.h"
#include "MeetingCoreFakes.h"
#include "RecordTestSupport.h"
#include "RecordingClient.h"
#include "UsersFile.h"
#include "base/LangText.h"
#include "meeting/AudioMixer.h"
#include "meeting/CameraCommand.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "meeting/NoteLog.h"
#include "msg/MessageThread.h"
#include "protocol/CoreMessages.h"
#include "protocol/WireFields.h"
#include "support/NetPeers.h"
#include "support/RecordingTarget.h"
#include "support/WaitUntil.h"
#include "sys/Paths.h"
#include "sys/Sync.h"

namespace {

using namespace std::chrono_literals;
using plat::ui::RecordingTarget;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kOwn = 1001;
constexpr uint32_t kOther = 1002;     // has a video window
constexpr uint32_t kNoWindow = 1003;  // has none
constexpr uint32_t kSteering = 1005;  // holds the main place
constexpr uint32_t kMeeting = 77;
constexpr uint32_t kNow = 1700000000;
const uint32_t kVersion = ClientLoginDealer::MakeVersionWord("2.5", "pro");

constexpr char kLanguage[] =
    "[others]\n"
    "SendToID=To:\nName=Name:\nUnAquire=?\nexinfo=--\n";

// Builds the 8-byte floor record: the command, then the user it names, both little-endian.
// Commands that name nobody pass 0 as the user.
Bytes Floor(uint32_t command, uint32_t user) {
    Bytes b(8);
    PutLE32(b.data(), command);
    PutLE32(b.data() + 4, user);
    return b;
}

// The command number travels as text, so "3" and "23" are given as strings. The target is the
// first word of the bytes; 0 stands for any camera.
Bytes Camera(uint32_t target, const std::string& number) {
    CameraCommand c;
    c.target = target;
    c.numberText = number;
    const auto bytes = c.ToBytes();
    return Bytes(bytes.begin(), bytes.end());
}

// The declared length is separate from the real one so that a test can claim more than it
// delivers. It counts a terminator that is not part of the payload: "hi" is declared as 3 although
// 2 text bytes follow the 8-byte header.
Bytes Text(uint32_t languageId, const std::string& text, uint32_t declared) {
    Bytes b(8 + text.size());
    PutLE32(b.data(), languageId);
    PutLE32(b.data() + 4, declared);
    std::copy(text.begin(), text.end(), b.begin() + 8);
    return b;
}

// A datagram as the UDP path delivers it: the media header, then an audio packet.
Bytes Datagram(uint32_t user, size_t packet) {
    // The media header takes 10 bytes: type, meeting, user and packet length. A 44-byte packet
    // therefore makes 54 bytes, the size the fakes note for audio.
    Bytes b(10 + packet, 0x11);
    PutLE16(b.data(), 100);
    PutLE16(b.data() + 2, kMeeting);
    PutLE32(b.data() + 4, user);
    PutLE16(b.data() + 8, static_cast<uint16_t>(packet));
    return b;
}

// One record the core handed to the protocol layer.
struct Sent {
    // Channel 1 carries meeting records and channel 2 login records, as the two lookups of
    // CapturingCore assume.
    uint32_t channel;
    Bytes data;
    uint32_t Code() const { return GetLE32(data.data()); }
    // The argument is a byte offset, not a word index, and nothing checks it against the size, so
    // the record must hold at least four bytes from there on.
    uint32_t Word(size_t at) const { return GetLE32(data.data() + at); }
};

// The core with its outgoing records noted before they go out.
class CapturingCore final : public CMeetingCore {
public:
    using CMeetingCore::CMeetingCore;
    // The protocol layer's threads may call Send until they end: they end before this object's members go.
    ~CapturingCore() override { Shutdown(); }
    // Copies the record under the lock and releases the lock before the base class sends, so tests
    // and other senders do not wait for the send itself. A record is noted before its result is
    // known: being in the list means it was handed over, not that it was accepted. This is why
    // tests without a login can still look at outgoing records.
    int Send(uint32_t channel, const void* data, uint32_t length, int32_t priority) override {
        {
            std::lock_guard<std::mutex> g(m_);
            const auto* p = static_cast<const uint8_t*>(data);
            sent_.push_back({channel, Bytes(p, p + length)});
        }
        return CMeetingCore::Send(channel, data, length, priority);
    }
    // Meeting records of a code (and sub-type, when not 0).
    std::vector<Sent> MeetingSent(uint32_t code, uint32_t subType = 0) {
        // Returns copies, so the caller can go on reading them while other threads keep sending.
        // The sub-type is at offset 20 and is read only when one is asked for, which keeps the
        // lookup from reaching that far into a record wanted by its code alone.
        std::lock_guard<std::mutex> g(m_);
        std::vector<Sent> out;
        for (const auto& s : sent_)
            if (s.channel == 1 && s.Code() == code && (subType == 0 || s.Word(20) == subType))
                out.push_back(s);
        return out;
    }
    std::vector<Sent> LoginSent(uint32_t code) {
        std::lock_guard<std::mutex> g(m_);
        std::vector<Sent> out;
        for (const auto& s : sent_)
            if (s.channel == 2 && s.Code() == code) out.push_back(s);
        return out;
    }
    void ClearSent() {
        std::lock_guard<std::mutex> g(m_);
        sent_.clear();
    }

private:
    // Guards sent_, which Send fills from whatever thread is sending while the test thread reads
    // or clears it.
    std::mutex m_;
    std::vector<Sent> sent_;
};

// Fixture with a core whose windows, tools and camera are fakes and a real test server on the
// loopback address. Received data is passed straight into the core, so routing tests need no
// login. Tests that send call LogIn first.
class MeetingRouting : public ::testing::Test {
protected:
    // The globals are process-wide and are reset first, so nothing carries over from the test
    // before. The server has to run before the configuration is filled, because its ports are
    // taken from it, and the configuration has to be complete before the core is built.
    void SetUp() override {
        ASSERT_EQ(InstallTestLanguage("lang_routing.ini", kLanguage), 0);
        MainUserId = 0;
        CurrentMeetingId = 0;
        MeetingMode = kMeetingModeChairControl;
        MediaMode = kMediaModeLive;
        world_.onUiThread = [this] { return pump_.Thread().IsCurrent(); };

        std::string error;
        confsrv::EngineOptions engine;
        engine.pollService = false;  // poll data goes through like every other sub-type
        // Only users 1001 and 1002 have accounts. The numbers 1003 and 1005 appear as senders in
        // data that the tests hand to the core themselves.
        server_ = confsrv::ConfServer::StartWithUsers("1001:alice:secret1\n1002:bob:pw2\n", engine,
                                                      &serverClock_, &error);
        ASSERT_TRUE(server_) << error;

        config_.tcp_port = server_->TcpPort();
        config_.udp_port = server_->UdpPort();
        config_.decoder_protocol = "PELCO-D";
        MeetingCoreParts parts = FakeParts(world_, ui_);
        parts.mainWindow = main_.Handle();
        parts.userPage = userPage_.Handle();
        parts.handWindow = hand_.Handle();
        parts.lecture = &lecture_;
        // A fixed time keeps results independent of when the test runs.
        parts.now = [] { return kNow; };
        parts.camera.camera = &camera_;
        parts.camera.settingsWindowExists = [] { return true; };
        parts.makeRefreshTimer = [] { return std::make_unique<IdleRefreshTimer>(); };
        core_ = std::make_unique<CapturingCore>(config_, std::move(parts), testnet::Loopback(), &clock_);
        core_->SetPresentationEvents(&presentation_);
        core_->SetRunning(true);
        // Sets the own user and the meeting directly instead of going through the server. That is
        // enough to receive data, but senders still check the login.
        core_->MeetingState().ownUserId = kOwn;
        core_->MeetingState().meetingId = kMeeting;
        // User 1002 gets a window and 1003 does not, a difference that the tests for video, sound
        // and stop requests build on.
        ASSERT_EQ(core_->MeetingState().AddUserWindow(kOther, &window_), 0);
        Settle();
    }
    void TearDown() override {
        // The core goes while the fakes, the windows and the server still exist, since it was
        // given pointers and handles to them. A test that already destroyed the core leaves a null
        // pointer here, for which reset does nothing.
        core_.reset();
        ::unsetenv("PARLEVO_RES");
    }

    // Lets what was handed to the UI thread run, then forgets every note so far.
    void Settle() {
        // The queue is emptied before the notes are cleared. The other way round, work still
        // waiting would add its notes to the next step.
        Flush();
        world_.log.Clear();
        for (RecordingTarget* t : {&main_, &userPage_, &hand_, &windowTarget_}) t->Clear();
        camera_.Clear();
        core_->ClearSent();
    }
    // Posted work runs in order, so what was queued before this marker has run once it has.
    void Flush() {
        // The flag is shared with the queued function, so it still exists if that function runs
        // after the wait has given up. A failed assertion here leaves only Flush, and the calling
        // test goes on.
        auto done = std::make_shared<std::atomic<bool>>(false);
        ASSERT_TRUE(plat::ui::RunOnUiThread([done] { *done = true; }, false));
        ASSERT_TRUE(WaitUntil([&] { return done->load(); }));
    }

    // Calls the core's receiving functions directly on the test thread, with no network between.
    // Any code other than 100 takes the main-place path. The flush at the end means the caller can
    // check what the UI thread did as soon as this returns.
    void Deliver(uint32_t code, uint32_t sender, uint32_t subType, const Bytes& payload) {
        if (code == 100)
            core_->OnMeetingData(sender, kMeeting, subType, payload.data(),
                                 static_cast<uint32_t>(payload.size()));
        else
            core_->OnMainPlaceData(sender, kMeeting, subType, payload.data(),
                                   static_cast<uint32_t>(payload.size()));
        Flush();
    }

    // Logged in, with the own record the server sends after the login in the directory (a record a test
    // gives later is not replaced: the directory's refresh never ticks).
    void LogIn() {
        ASSERT_EQ(core_->Login(kOwn, "secret1", kVersion), 0);
        ASSERT_TRUE(WaitUntil([&] { return core_->State() == CMeetingClient::kLoggedIn; }));
        UserRecord own;
        // Waits for the server's copy of the own record. If it came later, it could overwrite a
        // record with other rights that the test puts in its place.
        ASSERT_TRUE(WaitUntil([&] { return core_->Directory().GetUserRecord(kOwn, own); }));
        core_->MeetingState().meetingId = kMeeting;
        // Drops the records sent for the login, so that counts in a test start from zero.
        Settle();
    }

    // Members are destroyed in reverse order, so the pump, declared first, outlives the core and
    // the fakes that use the UI thread. The same order lets the fakes below take a reference to
    // world_ when they are built.
    plat::ui::HeadlessUiPump pump_;
    CoreFakeWorld world_;
    FakeUi ui_{world_};
    FakePresentation presentation_{world_};
    FakeLecture lecture_{world_};
    FakeCamera camera_;
    RecordingTarget main_, userPage_, hand_, windowTarget_;
    // Takes both world_ and the handle of windowTarget_, so it must stay below them.
    FakeUserWindow window_{world_, kOther, windowTarget_.Handle()};
    // Each test gets a path named after itself in the data folder, which keeps its configuration
    // apart from that of the others.
    ClientConfig config_{plat::DataFolder() /
                         ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    plat::ManualClock clock_;
    plat::ManualClock serverClock_;
    std::unique_ptr<confsrv::ConfServer> server_;
    std::unique_ptr<CapturingCore> core_;
};

// Runs a table of code, sub-type, sender and payload, and compares the complete list of notes, so
// an extra handler fails a row as much as a missing one. An empty list means that the data is
// dropped. Audio of 44 bytes is noted as 54 because the core puts the 10-byte media header in
// front, while a datagram already brings its header.
TEST_F(MeetingRouting, EachSubTypeReachesItsHandlerOnTheCodesThatAcceptIt) {
    const Bytes tool(12, 0x42);
    const Bytes audio(44, 0x22);
    const Bytes datagram = Datagram(kOther, 44);
    const Bytes text = Text(1033, "hi", 3);
    struct Row {
        uint32_t code, subType, sender;
        Bytes payload;
        std::vector<std::string> events;
    };
    // clang-format off
    const std::vector<Row> rows = {
        {100, 1, kOther, text, {"view.AddLine hi"}},
        {100, 2, kOther, tool, {"window1002.Video 12"}},
        {100, 3, kOther, audio, {"window1002.Audio 54 user 1002"}},
        {100, 100, kOther, datagram, {"window1002.Audio 54 user 1002"}},
        {100, 5, kOther, tool, {"tool.Whiteboard 12"}},
        {100, 5, kOwn, tool, {}},
        {100, 6, kOther, tool, {"screen.Fragment 12"}},
        {100, 6, kOwn, tool, {}},
        {100, 7, kOther, tool, {}},
        {100, 9, kOther, tool, {}},
        {100, 11, kOwn, tool, {"tool.DocShare 12"}},
        {100, 14, kOwn, tool, {"tool.Poll 12"}},
        {100, 15, kOwn, tool, {"presentation.Receive 12"}},
        {100, 19, kOther, tool, {}},
        {100, 101, kOther, datagram, {}},
        {100, 100, kOther, Bytes(9, 0), {}},  // shorter than a media header
        {100, 100, kOther, audio, {}},        // its length field does not match what arrived
        {101, 101, kOther, Bytes(datagram.begin(), datagram.end() - 1), {}},
        {100, 0, kOther, tool, {}},
        {100, 4, kOther, tool, {}},
        {100, 0xFFFFFFFF, kOther, tool, {}},
        {101, 1, kOther, text, {"view.AddLine hi"}},
        {101, 2, kOther, tool, {"main.Video 12"}},
        {101, 3, kOther, audio, {"mainAudio.Push 54 user 1002"}},
        {101, 3, kOwn, audio, {}},
        {101, 101, kOther, datagram, {"mainAudio.Push 54 user 1002"}},
        {101, 101, kOwn, datagram, {}},
        {101, 5, kOther, tool, {"tool.Whiteboard 12"}},
        {101, 6, kOther, tool, {"screen.Fragment 12"}},
        {101, 7, kOther, tool, {"tool.Browse 12"}},
        {101, 7, kOwn, tool, {}},
        {101, 9, kOther, tool, {}},
        {101, 11, kOther, tool, {}},
        {101, 14, kOther, tool, {}},
        {101, 15, kOwn, tool, {"presentation.Receive 12"}},
        {101, 19, kOther, tool, {"lecture.Receive 12"}},
        {101, 19, kOwn, tool, {}},
        {101, 100, kOther, datagram, {}},
        {101, 102, kOther, tool, {}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE("code " + std::to_string(row.code) + " sub-type " + std::to_string(row.subType) +
                     " from " + std::to_string(row.sender));
        // Without the reset, a row with code 100 would still see the sender of the previous code
        // 101 row in the main place.
        MainUserId = 0;
        Settle();
        Deliver(row.code, row.sender, row.subType, row.payload);
        EXPECT_EQ(world_.log.Events(), row.events);
        // Every main-place message makes its sender the main-place user.
        EXPECT_EQ(MainUserId.load(), row.code == 101 ? row.sender : 0u);
        EXPECT_TRUE(hand_.Records().empty());
    }
}

TEST_F(MeetingRouting, ScreenPointersMoveTheHandWindowAndShortOnesAreDropped) {
    Bytes pointer(4);
    // The two coordinates share one word: (200 << 16) | 300 is 13107500, and the hand window must
    // receive that word unchanged as lParam.
    PutLE32(pointer.data(), (200u << 16) | 300u);
    Deliver(100, kOther, 20, pointer);
    Deliver(101, kOwn, 20, pointer);
    Deliver(100, kOther, 20, Bytes(3, 0xFF));
    const auto moves = hand_.RecordsOf(WM_POINTERPOS);
    // Three records were delivered but only two move the window, since three bytes cannot hold the
    // word. A pointer from the own user on code 101 counts like any other.
    ASSERT_EQ(moves.size(), 2u);
    for (const auto& m : moves) {
        EXPECT_EQ(m.wParam, 0u);
        EXPECT_EQ(static_cast<uint32_t>(m.lParam), (200u << 16) | 300u);
    }
}

// Recording happens apart from the hand-off to the tools: own whiteboard and co-browsing data is
// in the file although no tool receives it, while document sharing reaches its tool and is missing
// from the file.
TEST_F(MeetingRouting, WhatArrivesIsRecordedWhateverTheSender) {
    ASSERT_EQ(core_->Recorder().Open("routing.rec"), 0);
    const Bytes tool(12, 0x42);
    Deliver(100, kOwn, 5, tool);    // recorded, not handed to the whiteboard
    Deliver(100, kOther, 2, tool);  // participant video
    Deliver(101, kOther, 2, tool);  // main-place video
    Deliver(101, kOwn, 7, tool);
    Deliver(101, kOther, 19, tool);
    Deliver(100, kOther, 11, tool);  // document sharing is not recorded
    ASSERT_EQ(core_->Recorder().Close(), 0);
    const auto records = ParseRecordFile(ReadWholeFile((plat::DataFolder() / "routing.rec").string()));
    struct Want {
        uint32_t type, main, user;
    };
    // Video keeps its sender, and the flag tells code 101 from code 100. The tools' records carry
    // neither a user nor the main-place flag, even when they came on code 101.
    const std::vector<Want> want = {{kRecordWhiteboard, 0, 0},
                                    {kRecordVideo, 0, kOther},
                                    {kRecordVideo, 1, kOther},
                                    {kRecordCobrowse, 0, 0},
                                    {kRecordLecture, 0, 0}};
    ASSERT_EQ(records.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(records[i].type, want[i].type) << i;
        EXPECT_EQ(records[i].main, want[i].main) << i;
        EXPECT_EQ(records[i].user, want[i].user) << i;
        EXPECT_EQ(records[i].payload, std::string(12, 0x42)) << i;
    }
    EXPECT_EQ(world_.log.Events(), (std::vector<std::string>{"window1002.Video 12", "main.Video 12",
                                                             "lecture.Receive 12", "tool.DocShare 12"}));
}

// Checks every effect of a floor command at once: fake notes, the speaking list and the messages
// posted to three windows. On code 100 the page and window effects need chair control and a sender
// in the main place. A floor given by a participant still updates the list, but opens no video.
TEST_F(MeetingRouting, FloorCommandsFollowTheMeetingModeTheSenderAndTheNamedUser) {
    struct Row {
        const char* name;
        uint32_t code;
        int32_t mode;
        uint32_t sender, command, user;
        size_t length;
        std::vector<std::string> events;              // what the fakes saw
        std::vector<uint32_t> speaking;               // members the meeting user list shows speaking after
        std::vector<RecordingTarget::Record> main;    // posted to the main window (msg, wParam)
        std::vector<RecordingTarget::Record> page;    // posted to the meeting user page
        std::vector<RecordingTarget::Record> window;  // posted to user 1002's video window
    };
    using R = RecordingTarget::Record;
    // Expected messages. Only the message and wParam are compared, so the remaining values are
    // placeholders.
    const R page6002{WM_SHOWADDONPAGE, 6002, 0, false, {}};
    const R page6003{WM_SHOWADDONPAGE, 6003, 0, false, {}};
    const R openVideo{WM_OPENUSERVIDEO, kNoWindow, 0, false, {}};
    const R close{plat::ui::WM_CLOSE, kOther, 0, false, {}};
    const R audioOn{WM_USERAUDIOSTATE, 1, 0, false, {}};
    const R audioOff{WM_USERAUDIOSTATE, 0, 0, false, {}};
    // Before each row user 1002 holds the floor and is the only member shown speaking.
    const std::vector<uint32_t> before{kOther};
    // Both lists are in the order the members are given below, 1001, 1002, 1003, because
    // speaking() walks the rows of the user list from first to last.
    const std::vector<uint32_t> andOwn{kOwn, kOther}, andCarol{kOther, kNoWindow};
    // clang-format off
    const std::vector<Row> rows = {
        {"page from the main place", 100, 2, kSteering, 6002, 0, 8, {}, before, {page6002}, {}, {}},
        {"page from a participant", 100, 2, kOther, 6002, 0, 8, {}, before, {}, {}, {}},
        {"page outside chair control", 100, 1, kSteering, 6002, 0, 8, {}, before, {}, {}, {}},
        {"page on code 101 needs no authority", 101, 2, kOther, 6003, 0, 8, {}, before, {page6003}, {}, {}},
        {"floor to the own user", 100, 2, kSteering, 6001, kOwn, 8, {}, andOwn, {}, {}, {}},
        {"floor to another user", 100, 2, kSteering, 6001, kNoWindow, 8, {}, andCarol, {}, {openVideo}, {}},
        {"floor from a participant: list only", 100, 2, kOther, 6001, kNoWindow, 8, {}, andCarol, {}, {}, {}},
        {"floor taken", 100, 2, kSteering, 6004, kOther, 8, {}, {}, {}, {}, {close}},
        {"floor taken outside chair control", 100, 1, kSteering, 6004, kOther, 8, {}, before, {}, {}, {}},
        {"audio on", 100, 2, kSteering, 6010, kOther, 8, {}, before, {}, {}, {audioOn}},
        {"audio off", 101, 2, kSteering, 6011, kOther, 8, {}, before, {}, {}, {audioOff}},
        {"own command", 100, 2, kOwn, 6002, 0, 8, {}, before, {}, {}, {}},
        {"short record", 100, 2, kSteering, 6001, kNoWindow, 7, {}, before, {}, {}, {}},
        {"broadcast end on code 100", 100, 2, kSteering, 6008, kOther, 8, {}, before, {}, {}, {}},
        {"broadcast end, 101, mode 0", 101, 0, kOther, 6008, kOther, 8, {"screen.Hide"}, before, {}, {}, {}},
        {"broadcast end naming the own user", 101, 2, kOther, 6008, kOwn, 8, {}, before, {}, {}, {}},
        {"lecture page on receipt", 100, 2, kSteering, 6012, 0, 8, {}, before, {}, {}, {}},
    };
    // clang-format on
    auto same = [](const std::vector<R>& got, const std::vector<R>& want) {
        // Compares size and order as well, so an additional message or two exchanged ones count as
        // a difference.
        if (got.size() != want.size()) return false;
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i].msg != want[i].msg || got[i].wParam != want[i].wParam) return false;
        return true;
    };
    auto speaking = [&] {
        std::vector<uint32_t> users;
        for (const auto& member : core_->Members().Rows())
            if (member.state == MeetingUserListModel::State::kSpeaking) users.push_back(member.user);
        return users;
    };
    GiveMembers(*core_, kMeeting,
                {UserRecordBytesFor(kOwn, "alice"), UserRecordBytesFor(kOther, "bob"),
                 UserRecordBytesFor(kNoWindow, "carol")});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The starting states are restored under chair control, and the row's own mode is set only
        // after that. A row for another mode thus begins with the same list as the rest.
        MeetingMode = kMeetingModeChairControl;
        for (uint32_t user : {kOwn, kOther, kNoWindow})
            core_->Members().UpdateUserState(user, user == kOther);
        // Makes sure the row really starts with user 1002 as the one speaker, or an unchanged list
        // afterwards would prove nothing.
        ASSERT_EQ(speaking(), before);
        MeetingMode = row.mode;
        // The sender of a row counts as authorised on code 100 only when it matches this user,
        // 1005.
        MainUserId = kSteering;
        Settle();
        Bytes record = Floor(row.command, row.user);
        // A length of 7 cuts one byte off the user word. The command itself is complete, yet the
        // whole record must have no effect.
        record.resize(row.length);
        Deliver(row.code, row.sender, 8, record);
        EXPECT_EQ(world_.log.Events(), row.events);
        EXPECT_EQ(speaking(), row.speaking);
        EXPECT_TRUE(same(main_.Records(), row.main));
        EXPECT_TRUE(same(userPage_.Records(), row.page));
        EXPECT_TRUE(same(windowTarget_.Records(), row.window));
    }
}

// The holders are kept in the order in which they got the floor, not by number: 1003 then 1002.
// Taking the floor from 1003 removes that entry and leaves the other.
TEST_F(MeetingRouting, FloorHoldersFollowGivenAndTakenFloors) {
    MainUserId = kSteering;
    Deliver(100, kSteering, 8, Floor(6001, kNoWindow));
    Deliver(100, kSteering, 8, Floor(6001, kOther));
    EXPECT_EQ(core_->Floor().Snapshot(), (std::vector<uint32_t>{kNoWindow, kOther}));
    Deliver(100, kSteering, 8, Floor(6004, kNoWindow));
    EXPECT_EQ(core_->Floor().Snapshot(), (std::vector<uint32_t>{kOther}));
}

TEST_F(MeetingRouting, WorkHandedToTheUiThreadDoesNotOutliveACoreDestroyedThere) {
    // A page command from the main place reaches the main window through the UI thread.
    const Bytes page = Floor(6003, 0);
    // Calls the core without flushing, unlike Deliver. A flush would wait for the UI thread, which
    // is held further down.
    auto deliver = [&] {
        core_->OnMainPlaceData(kSteering, kMeeting, 8, page.data(), static_cast<uint32_t>(page.size()));
    };
    // First shows that the command does reach the main window while the core lives. Otherwise the
    // empty result at the end could have another cause.
    deliver();
    Flush();
    ASSERT_EQ(main_.RecordsOf(WM_SHOWADDONPAGE).size(), 1u);
    main_.Clear();

    // The UI thread is held; the core's destruction is queued there, then a command arrives: its
    // hand-off is queued behind the destruction and finds the core gone.
    auto release = std::make_shared<plat::Event>(true, false);
    // The wait ends by itself after five seconds, so a failed assertion before Set cannot block
    // the UI thread for good.
    ASSERT_TRUE(plat::ui::RunOnUiThread([release] { release->Wait(5000); }, false));
    auto destroyedOnUi = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(plat::ui::RunOnUiThread(
        [this, destroyedOnUi] {
            core_.reset();
            *destroyedOnUi = world_.onUiThread();
        },
        false));
    // The core still exists at this moment, because its destruction is queued behind the held
    // function. The call is therefore valid, and only the work it hands over comes too late.
    deliver();
    release->Set();
    // The marker is queued behind the late hand-off, so the check for an empty window is made
    // after that hand-off has had its turn.
    Flush();
    EXPECT_TRUE(destroyedOnUi->load());
    EXPECT_TRUE(main_.Records().empty());
}
// On code 100 the sender must be in the main place or be the own user, and the target must be 0 or
// the own number. Code 101 requires the own number, so target 0 is ignored there.
TEST_F(MeetingRouting, CameraCommandsAreCarriedOutOnlyForThoseWhoMaySteerThisCamera) {
    struct Row {
        const char* name;
        uint32_t code, sender, target;
        bool carried;
    };
    // clang-format off
    const std::vector<Row> rows = {
        {"main place, any camera", 100, kSteering, 0, true},
        {"main place, this camera", 100, kSteering, kOwn, true},
        {"main place, another camera", 100, kSteering, kOther, false},
        {"own user", 100, kOwn, 0, true},
        {"ordinary participant", 100, kOther, kOwn, false},
        {"code 101, any camera", 101, kSteering, 0, false},
        {"code 101, this camera", 101, kSteering, kOwn, true},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MainUserId = kSteering;
        Settle();
        Deliver(row.code, row.sender, 10, Camera(row.target, "3"));
        // Number "3" starts a downward tilt. Counting the call shows that an accepted command is
        // carried out exactly once.
        EXPECT_EQ(camera_.Count("TiltDownStart()"), row.carried ? 1u : 0u);
    }
    // A record shorter than a camera command is read only as far as it goes: no command number.
    Settle();
    Bytes shortRecord = Camera(0, "3");
    // Four bytes hold just the target word, and the sender is in the main place, so a lack of
    // rights cannot be what keeps the camera still.
    shortRecord.resize(4);
    Deliver(100, kSteering, 10, shortRecord);
    EXPECT_TRUE(camera_.Calls().empty());
}

// The language number selects the code page, and the line reaches the view as UTF-8. Because the
// declared length counts the terminator, at most declared - 1 bytes are shown and never more than
// arrived: 3 shows two bytes, while 500 with three bytes present shows "abc".
TEST_F(MeetingRouting, TextsAreShownInTheSendersCodePageAndCutToWhatArrived) {
    struct Row {
        const char* name;
        uint32_t languageId;
        std::string bytes;
        uint32_t declared;
        std::vector<std::string> lines;
    };
    // The largest accepted declared length is 31956, which leaves 31955 bytes of text. The last
    // row delivers 31956 bytes, so the final "b" is cut off, while 31957 is refused as a whole
    // even with a short payload.
    const std::string longest(31955, 'a');
    // clang-format off
    const std::vector<Row> rows = {
        {"Japanese", 1041, "\x82\xa0", 3, {"view.AddLine \xe3\x81\x82"}},
        {"Korean", 1042, "\xb0\xa1", 3, {"view.AddLine \xea\xb0\x80"}},
        {"Chinese (Taiwan)", 1028, "\xa4\x40", 3, {"view.AddLine \xe4\xb8\x80"}},
        {"anything else", 2052, "\xc4\xe3", 3, {"view.AddLine \xe4\xbd\xa0"}},
        {"length beyond the payload", 1033, "abc", 500, {"view.AddLine abc"}},
        {"length beyond the largest text", 1033, "abc", 31957, {}},
        {"the largest text loses its last byte", 1033, longest + "b", 31956, {"view.AddLine " + longest}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Settle();
        Deliver(100, kOther, 1, Text(row.languageId, row.bytes, row.declared));
        EXPECT_EQ(world_.log.Events(), row.lines);
    }
    Settle();
    Deliver(100, kOther, 1, Bytes(7, 0));  // shorter than the text header
    EXPECT_TRUE(world_.log.Events().empty());
}

// Audio from a user without a window is tolerated for 49 packets and answered with a stop request
// on the 50th, whereas video is answered on every packet. The core is not logged in here; the
// requests are visible because CapturingCore notes a record before it is sent.
TEST_F(MeetingRouting, SendersWithoutAWindowAreAskedToStopTheirMedia) {
    const Bytes audio(44, 0x22);
    for (int i = 0; i < 49; ++i) Deliver(100, kNoWindow, 3, audio);
    EXPECT_TRUE(core_->MeetingSent(1008).empty());
    Deliver(100, kNoWindow, 3, audio);
    auto stops = core_->MeetingSent(1008);
    ASSERT_EQ(stops.size(), 1u);
    // In a stop request the user who should stop is at offset 12 and the kind of media at offset
    // 20.
    EXPECT_EQ(stops[0].Word(12), kNoWindow);  // target
    EXPECT_EQ(stops[0].Word(20), CMeetingCore::kMediaAudio);

    // The own streams relayed back are never asked to stop, however many arrive.
    core_->ClearSent();
    // Sixty packets go past the limit of 50, so it is the sender, not the number, that prevents a
    // request.
    for (int i = 0; i < 60; ++i) Deliver(100, kOwn, 3, audio);
    Deliver(100, kOwn, 2, Bytes(12, 1));
    EXPECT_TRUE(core_->MeetingSent(1008).empty());

    Deliver(100, kNoWindow, 2, Bytes(12, 1));
    Deliver(100, kNoWindow, 2, Bytes(12, 1));
    stops = core_->MeetingSent(1008);
    // Two packets give two requests: video has no count to reach first.
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[1].Word(20), CMeetingCore::kMediaVideo);
    // Audio larger than a prefixed packet may be is dropped.
    Settle();
    // User 1002 has a window, so audio of a normal size would be noted there. With the 10-byte
    // header this packet would come to 2005 bytes.
    Deliver(100, kOther, 3, Bytes(1995, 0));
    EXPECT_TRUE(world_.log.Events().empty());
}

TEST_F(MeetingRouting, SendersObeyTheLoginTheMeetingAndTheSteeringRules) {
    const Bytes floor = Floor(6002, 0);
    const Bytes camera = Camera(kOther, "1");
    const Bytes pointer(4, 7);
    // Not logged in: nothing goes out.
    EXPECT_EQ(core_->SendFloorCommand(floor.data(), 8), 0);
    EXPECT_EQ(core_->SendScreenPointer(pointer.data(), 4), -1);
    EXPECT_TRUE(core_->MeetingSent(100).empty());

    LogIn();
    // Logged in, but neither main place, chairman nor secretary.
    MainUserId = kOther;
    EXPECT_EQ(core_->SendFloorCommand(floor.data(), 8), 0);
    EXPECT_EQ(core_->SendCameraCommand(camera.data(), 24), 0);
    EXPECT_TRUE(core_->MeetingSent(100).empty());
    // Pointing needs no special role: being logged in and in a meeting is enough, even while user
    // 1002 has the main place.
    EXPECT_GE(core_->SendScreenPointer(pointer.data(), 4), 0);
    EXPECT_EQ(core_->MeetingSent(100, 20).size(), 1u);

    // The main place gives the right to send floor and camera commands that were held back just
    // before.
    MainUserId = kOwn;
    core_->ShowWhiteboardPage();
    core_->SendScreenBroadcastStarted();
    core_->SendScreenBroadcastEnded();
    core_->SendCameraCommand(camera.data(), 24);
    const auto floors = core_->MeetingSent(100, 8);
    // The payload begins at offset 28, after its length at offset 24. For a floor command, offset
    // 28 is the command and offset 32 the user. In order of sending: 6003 for the whiteboard page,
    // then 6009 and 6008 for the start and end of the broadcast, both naming the own user.
    ASSERT_EQ(floors.size(), 3u);
    EXPECT_EQ(floors[2].Word(28), 6008u);
    EXPECT_EQ(floors[2].Word(32), kOwn);
    EXPECT_EQ(floors[0].Word(24), 8u);
    EXPECT_EQ(floors[0].Word(28), 6003u);
    EXPECT_EQ(floors[1].Word(28), 6009u);
    EXPECT_EQ(floors[1].Word(32), kOwn);
    ASSERT_EQ(core_->MeetingSent(100, 10).size(), 1u);
    EXPECT_EQ(core_->MeetingSent(100, 10)[0].Word(28), kOther);

    // Out of the meeting again: nothing.
    core_->ClearSent();
    // The own user still has the main place and the login still stands, so the missing meeting
    // alone must stop both senders.
    core_->MeetingState().meetingId = 0;
    core_->ShowWhiteboardPage();
    EXPECT_EQ(core_->SendScreenPointer(pointer.data(), 4), -1);
    EXPECT_TRUE(core_->MeetingSent(100).empty());
}

TEST_F(MeetingRouting, MeetingTextsUpToTheLargestSizeAreSent) {
    LogIn();
    const std::string longest(31955, 'a');
    // One byte above the limit is refused rather than cut, and nothing is sent. The temporary
    // string lives until the end of the statement, so its pointer is valid during the call.
    EXPECT_EQ(core_->SendText(31956, std::string(31956, 'a').data()), -1);
    EXPECT_EQ(core_->SendText(0, "x"), -1);
    EXPECT_TRUE(core_->MeetingSent(100).empty());
    EXPECT_GE(core_->SendText(31955, longest.data()), 0);
    const auto texts = core_->MeetingSent(100, 1);
    ASSERT_EQ(texts.size(), 1u);
    // The payload is the 8-byte text header, 31955 bytes of text and a terminator: 31964 in all.
    // The length declared inside the header leaves out the header but counts the terminator,
    // giving 31956.
    EXPECT_EQ(texts[0].Word(24), 31964u);
    EXPECT_EQ(texts[0].Word(28 + 4), 31956u);
}

TEST_F(MeetingRouting, NotesGoToOneUserAndAreKeptInAPrivateNoteFile) {
    std::filesystem::remove(NoteLog::Path());  // a repeated run starts without the last run's notes
    LogIn();
    GiveUserRecord(*core_, UserRecordBytesFor(kOther, "bob"));
    // One byte more than fits in the relay data behind the note's prefix. Deriving the size from
    // the constants keeps the test on the limit if they change.
    const std::string tooLong(LoginPacket::kMaxRelay - CMeetingCore::kNotePrefix + 1, 'n');
    EXPECT_EQ(core_->SendNote(kOther, tooLong.data(), static_cast<int>(tooLong.size())),
              CMeetingCore::kNoteTooLong);
    EXPECT_TRUE(core_->LoginSent(2008).empty());
    // A refused note must not be logged either. The file was removed at the start, so its mere
    // existence would show that something was written.
    EXPECT_FALSE(std::filesystem::exists(NoteLog::Path()));

    EXPECT_EQ(core_->SendNote(kOther, "hello", 5), 0);
    // User 1003 has no record in the directory. The note is sent all the same, and the file shows
    // the language file's "?" in place of the name.
    EXPECT_EQ(core_->SendNote(kNoWindow, "again", 5), 0);
    const auto notes = core_->LoginSent(2008);
    ASSERT_EQ(notes.size(), 2u);
    LoginPacket first;
    ASSERT_TRUE(LoginPacket::Read(notes[0].data.data(), notes[0].data.size(), &first));
    EXPECT_EQ(first.Argument(), kOther);
    // The relay data is 9 bytes long: a 4-byte prefix, of which the last two bytes are spaces, and
    // the 5 bytes of "hello".
    const Bytes relay(notes[0].data.begin() + LoginPacket::kRelayData,
                      notes[0].data.begin() + LoginPacket::kRelayData + 9);
    EXPECT_EQ(notes[0].Word(LoginPacket::kRelayLength), 9u);
    EXPECT_EQ(relay[2], 0x20);
    EXPECT_EQ(relay[3], 0x20);
    EXPECT_EQ(std::string(relay.begin() + 4, relay.end()), "hello");

    const std::string file = ReadWholeFile(NoteLog::Path().string());
    // rfind with position 0 tests for a beginning. The text inside the parentheses is left out of
    // the comparison.
    EXPECT_EQ(file.rfind("To:1002 Name:bob --\r\n(", 0), 0u) << file;
    // Searching across the end of the first entry and the head of the second shows that notes are
    // appended and what separates them.
    EXPECT_NE(file.find(")\r\nhello\r\n\r\n\r\nTo:1003 Name:? --\r\n("), std::string::npos) << file;
    struct stat st {};
    ASSERT_EQ(::stat(NoteLog::Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Sums outside 16 bits must stop at the limits instead of wrapping: 30000 + 10000 is 40000 and
// becomes 32767. The pair 16384 and 16383 reaches 32767 exactly and must pass unchanged.
TEST(AudioMixerTest, EverySumIsHeldToTheSampleRange) {
    struct Row {
        int16_t a, b, sum;
    };
    const Row rows[] = {
        {30000, 10000, 32767}, {-30000, -10000, -32768}, {32767, 1, 32767},     {-32768, -1, -32768},
        {100, -50, 50},        {32767, -32768, -1},      {16384, 16383, 32767}, {0, 0, 0}};
    for (const Row& r : rows) {
        int16_t into[AudioMixer::kBlockSamples];
        int16_t from[AudioMixer::kBlockSamples];
        std::fill(std::begin(into), std::end(into), r.a);
        std::fill(std::begin(from), std::end(from), r.b);
        AudioMixer::Add(into, from, AudioMixer::kBlockSamples);
        // Checks the full block, so a sample that was skipped at either end would be found.
        for (int16_t v : into) ASSERT_EQ(v, r.sum) << r.a << " + " << r.b;
    }
}

class MeetingMedia : public MeetingRouting {
protected:
    // Takes a copy under the lock that also guards the list of observers, so the caller can
    // compare it without holding the lock.
    std::vector<std::vector<int16_t>> Played() {
        std::lock_guard<std::mutex> g(world_.playerLock);
        return world_.played;
    }
    std::vector<SnippetObserver*> Observers() {
        std::lock_guard<std::mutex> g(world_.playerLock);
        return world_.observers;
    }
    // Counts datagrams of a type that carry data behind the 10-byte media header. The server's
    // list is not cleared by Settle, so callers compare the count before and after.
    size_t Datagrams(uint16_t type) {
        size_t n = 0;
        for (const auto& e : server_->Traffic().Snapshot())
            n += e.kind == confsrv::TrafficEvent::Kind::kDatagram && e.Code() == type && e.data.size() > 10;
        return n;
    }
    static std::vector<int16_t> Block(int16_t v) {
        return std::vector<int16_t>(AudioMixer::kBlockSamples, v);
    }
};

// What is played and what is recorded are two different sums. The own voice belongs only in the
// recording, and the main place's stream is left out of the recording while the own user holds
// that place.
TEST_F(MeetingMedia, TheMixerPlaysEveryWindowAndTheMainPlaceAndRecordsWhatIsHeardWithTheOwnVoice) {
    FakeUserWindow quiet(world_, 1004, plat::ui::Hwnd{});  // no jitter buffer: skipped
    ASSERT_EQ(core_->MeetingState().AddUserWindow(1004, &quiet), 0);
    window_.hasBuffer = true;
    window_.sample = 1000;
    world_.mainAudioSample = 20000;
    world_.ownVoiceSample = 5;
    // The player asks the live mixer.
    const auto observers = Observers();
    ASSERT_EQ(observers.size(), 1u);
    FakePlayer player(world_);
    // Asks through the registered observer, as the player does, and so also proves that the live
    // mixer is registered. The result is 1000 + 20000 = 21000, without the 5 of the own voice.
    observers[0]->GetSnippet(player);
    ASSERT_EQ(Played().size(), 1u);
    EXPECT_EQ(Played()[0], Block(21000));
    // One level note, for window 1002: the window without a buffer gives none.
    EXPECT_EQ(world_.log.Events(), (std::vector<std::string>{"window1002.Level 160"}));

    ASSERT_EQ(core_->StartRecording("mix.rec"), 0);
    MainUserId = kOther;
    core_->MixForPlayout();  // recorded: all that is heard and the own voice
    MainUserId = kOwn;
    core_->MixForPlayout();  // recorded: without the main place's stream, with the own voice
    window_.sample = 30000;
    world_.mainAudioSample = 10000;
    core_->MixForPlayout();  // played and recorded clamped
    ASSERT_EQ(core_->StopRecording(), 0);
    const auto played = Played();
    // One block came from GetSnippet and three from MixForPlayout. The change of main place
    // between the second and third leaves the played sum at 21000.
    ASSERT_EQ(played.size(), 4u);
    EXPECT_EQ(played[1], Block(21000));
    EXPECT_EQ(played[2], Block(21000));
    EXPECT_EQ(played[3], Block(32767));
    std::vector<std::vector<int16_t>> recorded;
    for (const auto& r : ParseRecordFile(ReadWholeFile((plat::DataFolder() / "mix.rec").string()))) {
        // Other kinds of record may stand in the file between the audio blocks and are passed
        // over.
        if (r.type != kRecordAudio) continue;
        EXPECT_EQ(r.user, kOwn);
        // The size must be right before the copy below, which takes its length from the payload.
        ASSERT_EQ(r.payload.size(), AudioMixer::kBlockBytes);
        std::vector<int16_t> block(AudioMixer::kBlockSamples);
        std::memcpy(block.data(), r.payload.data(), r.payload.size());
        recorded.push_back(block);
    }
    // First 1000 + 20000 + 5, then 1000 + 5 without the main place's stream, and last 30000 + 5.
    // The last sum stays below the limit because the main place's 10000 is left out, while the
    // played sum of 40000 is held at 32767.
    EXPECT_EQ(recorded, (std::vector<std::vector<int16_t>>{Block(21005), Block(1005), Block(30005)}));
}

TEST_F(MeetingMedia, CapturedAudioGoesOutOnlyInAMeetingByTheConfiguredPath) {
    const Bytes packet(44, 0x33);
    auto send = [&] { return core_->OnAudioData(reinterpret_cast<const char*>(packet.data()), 44); };
    // Outside a meeting the capture is stopped, once, and not on the capture thread. The UI thread is
    // held so that both packets come while the stop is still pending, as they do on a real capture thread.
    auto release = std::make_shared<plat::Event>(true, false);
    ASSERT_TRUE(plat::ui::RunOnUiThread([release] { release->Wait(5000); }, false));
    EXPECT_EQ(send(), 0);
    EXPECT_EQ(send(), 0);
    release->Set();
    Flush();
    EXPECT_EQ(world_.log.Events(), (std::vector<std::string>{"audio.Stop"}));
    // The fake counts stops made on the UI thread, so this shows where the stop ran as well as
    // that there was one.
    EXPECT_EQ(world_.audioStopsOnUi.load(), 1);
    EXPECT_TRUE(core_->MeetingSent(100).empty());
    // A capture started again outside a meeting is switched off again by its first packet.
    world_.log.Clear();
    EXPECT_EQ(send(), 0);
    Flush();
    EXPECT_EQ(world_.log.Events(), (std::vector<std::string>{"audio.Stop"}));
    EXPECT_EQ(world_.audioStopsOnUi.load(), 2);

    LogIn();
    // Over TCP the sound goes out as sub-type 3 with its plain 44 bytes. ApplySettings follows
    // each change of config_ in this test, so that the core works with the new path.
    config_.udp_sound = 0;
    core_->ApplySettings();
    EXPECT_EQ(send(), 0);
    const auto tcp = core_->MeetingSent(100, 3);
    ASSERT_EQ(tcp.size(), 1u);
    EXPECT_EQ(tcp[0].Word(24), 44u);
    config_.udp_sound = 1;
    core_->ApplySettings();
    EXPECT_EQ(send(), 0);
    // The datagram reaches the server at some later moment, hence the wait of up to five seconds.
    // Its 54 bytes are the media header and the 44-byte packet.
    EXPECT_TRUE(server_->Traffic().WaitFor(
        [](const std::vector<confsrv::TrafficEvent>& events) {
            for (const auto& e : events)
                if (e.kind == confsrv::TrafficEvent::Kind::kDatagram && e.Code() == 100 &&
                    e.data.size() == 54)
                    return true;
            return false;
        },
        5s));
    // Still the one record from before: with UDP chosen, the packet is not sent over TCP as well.
    EXPECT_EQ(core_->MeetingSent(100, 3).size(), 1u);

    // The local loop: heard here, never sent, even in a meeting.
    Settle();
    // Earlier datagrams remain in the server's list, so the loop test needs this count to compare
    // with.
    const size_t datagrams = Datagrams(100);
    core_->SetLocalLoop(true);
    EXPECT_EQ(send(), 0);
    EXPECT_EQ(world_.log.Events(), (std::vector<std::string>{"mainAudio.Push 54 user 1001"}));
    EXPECT_TRUE(core_->MeetingSent(100).empty());
    EXPECT_EQ(Datagrams(100), datagrams);
    core_->SetLocalLoop(false);

    // While recording the own voice is also kept for the recording mix.
    Settle();
    config_.udp_sound = 0;
    core_->ApplySettings();
    MediaMode = kMediaModeRecording;
    EXPECT_EQ(send(), 0);
    EXPECT_EQ(world_.log.Events(), (std::vector<std::string>{"ownVoice.Push 54 user 1001"}));
    // Keeping the voice for the recording does not replace sending it.
    EXPECT_EQ(core_->MeetingSent(100, 3).size(), 1u);
    MediaMode = kMediaModeLive;
}

// Sending needs three things together: the switch turned on by a media start request, the right in
// the own user record, and a meeting. The test adds them one by one and then takes the meeting
// away.
TEST_F(MeetingMedia, VideoIsSentOnlyWhenSendingIsOnAndTheUserMaySendIt) {
    const Bytes frame(100, 0x44);
    auto send = [&] { return core_->OnVideoData(reinterpret_cast<const char*>(frame.data()), 100); };
    std::string record = UserRecordBytesFor(kOwn, "alice");
    LogIn();
    GiveUserRecord(*core_, record);
    EXPECT_EQ(send(), -1);  // sending is off
    core_->OnMediaStartRequest(kOwn, kMeeting, CMeetingCore::kMediaVideo);
    ASSERT_TRUE(core_->IsVideoSending());
    EXPECT_EQ(send(), -1);  // the rights lack the video bit
    // Bit 0x02 of the byte at offset 112 of the user record is the right to send video. The
    // changed copy must be given to the core again to take effect.
    record[112] = static_cast<char>(0x02);
    GiveUserRecord(*core_, record);
    EXPECT_GE(send(), 0);
    EXPECT_EQ(core_->MeetingSent(100, 2).size(), 1u);
    EXPECT_GE(core_->OnScreenData(reinterpret_cast<const char*>(frame.data()), 100), 0);
    EXPECT_EQ(core_->MeetingSent(100, 6).size(), 1u);
    // Out of the meeting the camera's sending is switched off.
    core_->MeetingState().meetingId = 0;
    // The refused call itself turns sending off, which the next line checks. Video would therefore
    // not resume just by entering a meeting again.
    EXPECT_EQ(send(), -1);
    EXPECT_FALSE(core_->IsVideoSending());
    EXPECT_EQ(core_->OnScreenData(reinterpret_cast<const char*>(frame.data()), 100), -1);
    EXPECT_EQ(core_->MeetingSent(100, 2).size(), 1u);
}

// The flag chooses between one picture and a continuous broadcast. One picture leaves the camera's
// video on, with a few frames skipped. The continuous broadcast pauses the video and switches its
// sending off.
TEST_F(MeetingMedia, TheScreenBroadcastSwitchActsOnlyInAMeeting) {
    const plat::ui::Hwnd notify{42};
    // The meeting number is already set by the fixture, so it is the missing login that makes this
    // call do nothing.
    core_->SetScreenBroadcast(true, notify);  // not logged in
    EXPECT_TRUE(world_.log.Events().empty());
    LogIn();
    core_->OnMediaStartRequest(kOwn, kMeeting, CMeetingCore::kMediaVideo);
    ASSERT_TRUE(core_->IsVideoSending());
    Settle();
    core_->SetScreenBroadcast(false, notify);
    EXPECT_EQ(world_.log.Events(), (std::vector<std::string>{"video.Skip 8", "screenSource.OnePicture 42"}));
    EXPECT_TRUE(core_->IsVideoSending());
    Settle();
    core_->SetScreenBroadcast(true, notify);
    EXPECT_EQ(world_.log.Events(), (std::vector<std::string>{"video.Pause", "screenSource.Continuous 42"}));
    EXPECT_FALSE(core_->IsVideoSending());
    Settle();
    core_->StopScreenBroadcast();
    EXPECT_EQ(world_.log.Events(), (std::vector<std::string>{"screenSource.Stop"}));
    // The preview goes to the given window, or to the main window's local one.
    Settle();
    EXPECT_EQ(core_->SetPreviewWindow(plat::ui::Hwnd{}), 0);
    EXPECT_EQ(core_->ShowCameraProperties(), -1);  // the fake camera offers no pages
    EXPECT_EQ(world_.log.Events(), (std::vector<std::string>{"video.Preview 1"}));
}

// A replay source with constant sound. Equal bytes make each 16-bit sample 0x0101 in either byte
// order, a value the live fakes do not produce in this test.
class FakeReplay final : public ReplayAudioSource {
public:
    bool ReadAudioBlock(uint8_t* block) override {
        std::fill(block, block + AudioMixer::kBlockBytes, uint8_t{0x01});
        return true;
    }
};

TEST_F(MeetingMedia, ReplaySwapsTheMixerClosesTheWindowsAndTellsTheMainWindow) {
    const auto live = Observers();
    ASSERT_EQ(live.size(), 1u);
    FakeReplay replay;
    core_->SetReplaySource(&replay);
    core_->BeginReplay();
    EXPECT_EQ(MediaMode.load(), kMediaModeReplay);
    auto observers = Observers();
    ASSERT_EQ(observers.size(), 1u);
    // A different observer has taken the place of the live one. With both registered, live sound
    // would be heard over the replay.
    EXPECT_NE(observers[0], live[0]);
    FakePlayer player(world_);
    observers[0]->GetSnippet(player);
    ASSERT_EQ(Played().size(), 1u);
    EXPECT_EQ(Played()[0], Block(0x0101));
    // The window is gone from the state and has been told to close, so later data finds no window
    // left over from the live meeting.
    EXPECT_EQ(core_->MeetingState().GetWindowCount(), 0);
    EXPECT_EQ(windowTarget_.RecordsOf(plat::ui::WM_CLOSE).size(), 1u);
    EXPECT_EQ(main_.RecordsOf(WM_REPLAYSTARTED).size(), 1u);

    core_->EndReplay();
    EXPECT_EQ(MediaMode.load(), kMediaModeLive);
    // The same live mixer as before the replay is registered again, not a new one.
    EXPECT_EQ(Observers(), live);
    EXPECT_EQ(main_.RecordsOf(WM_REPLAYSTOPPED).size(), 1u);
}

// Returns false and leaves the block untouched, so the silence checked below has to be supplied by
// the core.
class EmptyReplay final : public ReplayAudioSource {
public:
    bool ReadAudioBlock(uint8_t*) override { return false; }
};

// A player with no sound (yet, or any more) still gives the playout a block, of silence; replayed
// main-place video and tool records reach the same places as received ones.
TEST_F(MeetingMedia, ReplayGivesSilenceWithoutSoundAndHandsRecordsToTheirTools) {
    EmptyReplay replay;
    core_->SetReplaySource(&replay);
    core_->BeginReplay();
    FakePlayer player(world_);
    Observers()[0]->GetSnippet(player);
    ASSERT_EQ(Played().size(), 1u);
    EXPECT_EQ(Played()[0], Block(0));
    core_->SetRunning(true);
    const uint8_t data[48] = {};
    // The lengths 40 to 43 all fit in the 48 bytes and differ from each other, so each note shows
    // which record reached which tool.
    core_->PlayRecord(kRecordVideo, data, 40, kVideoSubType);
    core_->PlayRecord(kRecordWhiteboard, data, 41, 0);
    core_->PlayRecord(kRecordScreen, data, 42, 0);
    core_->PlayRecord(kRecordCobrowse, data, 43, 0);
    for (const char* line : {"main.Video 40", "tool.Whiteboard 41", "screen.Fragment 42", "tool.Browse 43"})
        EXPECT_TRUE(world_.log.WaitFor(line, 2000)) << line;
    core_->EndReplay();
}

// Two clients in one meeting of the test server: the core (alice) and a protocol client (bob) exchange
// meeting data of every sub-type, over TCP and UDP, and each side's data reaches the right place.
TEST_F(MeetingMedia, TwoClientsInOneMeetingExchangeEverySubType) {
    LogIn();
    // LogIn has set a meeting number for the other tests. It is cleared so that the number read
    // later can only come from really entering the new meeting.
    core_->MeetingState().meetingId = 0;
    ASSERT_EQ(core_->StartRecording("milestone.rec"), 0);
    MeetingPlan plan = MeetingPlan::New();
    plan.SetMode(2);
    core_->CreateMeeting(kOwn, "Room", "", "", plan);
    uint32_t meeting = 0;
    ASSERT_TRUE(WaitUntil([&] {
        // The server chooses the meeting's number, and the test reads it at offset 8 of the
        // server's reply with code 1002. The variable stays 0, and the wait goes on, until that
        // reply is in the traffic list.
        for (const auto& e : server_->Traffic().Snapshot())
            if (e.dir == confsrv::TrafficEvent::Dir::kToClient && e.channel == 1 && e.Code() == 1002)
                meeting = GetLE32(e.data.data() + 8);
        return meeting != 0;
    }));
    ASSERT_TRUE(core_->EnterMeeting(meeting, kOwn, ""));
    ASSERT_TRUE(WaitUntil([&] { return core_->MeetingState().GetMeetingId() == meeting; }));
    // The fake meeting list here is not fed, so the entry takes a new plan's mode; the meeting was
    // created under chairman control, as the meeting dialogs then record.
    MeetingMode = kMeetingModeChairControl;
    const std::string m = std::to_string(meeting);

    RecordingClient bob(testnet::Loopback(), server_->TcpPort(), server_->UdpPort(), &clock_);
    ASSERT_EQ(bob.Login(kOther, "pw2", kVersion), 0);
    ASSERT_TRUE(bob.log.WaitFor("OnLoginResultUI 1 0"));
    ASSERT_TRUE(bob.EnterMeeting(meeting, kOther, ""));
    ASSERT_TRUE(bob.log.WaitFor("OnEnterMeeting 1002 " + m + " 1"));
    // A datagram can be lost without notice, so the hello is sent three times.
    for (int i = 0; i < 3; ++i) bob.SendUdpHello(kOther);
    Settle();

    // Bob to the meeting: every sub-type on code 100, and sound by UDP.
    const Bytes tool(12, 0x42);
    const Bytes audio(44, 0x22);
    auto send = [&](uint32_t subType, const Bytes& b) {
        bob.SendMeetingData(subType, kOther, meeting, static_cast<uint32_t>(b.size()), b.data());
    };
    send(1, Text(1041, "\x82\xa0", 3));
    // Sub-types 7 and 19 are included on purpose: on code 100 the core must drop them, which is
    // checked below.
    for (uint32_t subType : {2u, 5u, 6u, 7u, 9u, 11u, 14u, 15u, 19u}) send(subType, tool);
    send(3, audio);
    send(8, Floor(6003, 0));      // bob may not steer: no page
    send(10, Camera(kOwn, "3"));  // nor move alice's camera
    Bytes pointer(4);
    PutLE32(pointer.data(), (5u << 16) | 6u);
    send(20, pointer);
    // Sends a new packet in each round and waits briefly for its note, so that a lost datagram
    // costs one round and not the test.
    ASSERT_TRUE(WaitUntil([&] {
        bob.SendUdpMedia(kOther, meeting, 44, audio.data());
        return world_.log.WaitFor("window1002.Audio 54 user 1002", 50);
    }));
    ASSERT_TRUE(WaitUntil([&] { return !hand_.RecordsOf(WM_POINTERPOS).empty(); }));
    for (const char* e :
         {"view.AddLine \xe3\x81\x82", "window1002.Video 12", "tool.Whiteboard 12", "screen.Fragment 12",
          "tool.DocShare 12", "tool.Poll 12", "presentation.Receive 12"})
        EXPECT_TRUE(world_.log.WaitFor(e)) << e;
    EXPECT_EQ(static_cast<uint32_t>(hand_.RecordsOf(WM_POINTERPOS)[0].lParam), (5u << 16) | 6u);
    // Before looking for things that must be missing, all queued work has to be done. The pointer
    // was sent last over TCP and has arrived, so the page and camera commands sent before it have
    // arrived too.
    Flush();
    const auto events = world_.log.Events();
    for (const char* e : {"tool.Browse 12", "lecture.Receive 12"})
        EXPECT_EQ(std::count(events.begin(), events.end(), e), 0) << e;
    EXPECT_TRUE(main_.RecordsOf(WM_SHOWADDONPAGE).empty());
    EXPECT_TRUE(camera_.Calls().empty());

    // Bob in the main place: his main-place data reaches the main-place parts and may steer.
    auto mainPlace = [&](uint32_t subType, const Bytes& b) {
        // Builds the complete record with code 101 here and sends it on channel 1, since the
        // helper above is used for participant data with code 100.
        const Bytes rec = confsrv::MakeMeetingRecord(101, kOther, meeting, 0, 0, subType, b.data(), b.size());
        bob.Send(1, rec.data(), static_cast<uint32_t>(rec.size()), 1);
    };
    mainPlace(7, tool);
    mainPlace(19, tool);
    mainPlace(3, audio);
    mainPlace(8, Floor(6005, 0));
    // The target must be alice's own number, because on code 101 a command for any camera is
    // ignored. Number "23" saves a preset, seen as SavePreset(0).
    mainPlace(10, Camera(kOwn, "23"));
    for (const char* e : {"tool.Browse 12", "lecture.Receive 12", "mainAudio.Push 54 user 1002"})
        EXPECT_TRUE(world_.log.WaitFor(e)) << e;
    ASSERT_TRUE(WaitUntil([&] { return !main_.RecordsOf(WM_SHOWADDONPAGE).empty(); }));
    EXPECT_EQ(main_.RecordsOf(WM_SHOWADDONPAGE)[0].wParam, 6005u);
    EXPECT_EQ(camera_.WaitFor("SavePreset(0)", 1), 1u);
    // Nobody set this directly: bob's main-place data made him the main-place user on alice's
    // side.
    EXPECT_EQ(MainUserId.load(), kOther);

    // Alice to bob: text, a page command as chairman, a camera command in the main place, a pointer, and
    // her sound over TCP and UDP.
    const std::string hello = "hello";
    EXPECT_GE(core_->SendText(static_cast<int>(hello.size()), hello.data()), 0);
    // Bob still holds the main place here, so this command goes out by alice's right as chairman.
    // The camera command after it is sent with the main place set to her.
    core_->ShowWhiteboardPage();
    MainUserId = kOwn;
    core_->SendCameraCommand(Camera(kOther, "1").data(), 24);
    EXPECT_GE(core_->SendScreenPointer(pointer.data(), 4), 0);
    config_.udp_sound = 0;
    core_->ApplySettings();
    core_->OnAudioData(reinterpret_cast<const char*>(audio.data()), 44);
    auto bobGot = [&](uint32_t subType) {
        // The space at the end of the prefix keeps sub-type 1 from matching a line for 10 or 100.
        const std::string prefix = "OnMeetingData 1001 " + m + " " + std::to_string(subType) + " ";
        return WaitUntil([&] {
            for (const auto& e : bob.log.Events())
                if (e.rfind(prefix, 0) == 0) return true;
            return false;
        });
    };
    for (uint32_t subType : {1u, 3u, 8u, 10u, 20u}) EXPECT_TRUE(bobGot(subType)) << subType;
    config_.udp_sound = 1;
    core_->ApplySettings();
    // Repeats the packet until bob reports sub-type 100, the one for sound by UDP, because a
    // single datagram might not arrive.
    ASSERT_TRUE(WaitUntil([&] {
        core_->OnAudioData(reinterpret_cast<const char*>(audio.data()), 44);
        return bobGot(100);
    }));

    // The record file holds the video and the tools' data, and the text as a wide line.
    ASSERT_EQ(core_->StopRecording(), 0);
    // Only the presence of each type is checked. Order and number depend on how the traffic of the
    // two clients and the repeated packets fall together.
    std::vector<uint32_t> types;
    for (const auto& r : ParseRecordFile(ReadWholeFile((plat::DataFolder() / "milestone.rec").string())))
        if (r.type != kRecordEvent) types.push_back(r.type);
    for (uint32_t type :
         {kRecordText, kRecordVideo, kRecordWhiteboard, kRecordScreen, kRecordCobrowse, kRecordLecture})
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
    EXPECT_TRUE(bob.LeaveMeeting(meeting, kOther) >= 0);
}

}  // namespace
