/*
 * Runs RecordingControl against a real MeetingRecorder and CMeetingState, with a fake host that
 * turns each hand-over into a short text. The tests compare the bytes of the recorded file, the
 * media mode before and after each operation, and the host calls made for replayed records.
 * MediaMode is a global that outlives a test, so the fixture sets it to live both before and after
 * each one.
 */
#include "meeting/RecordingControl.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "RecordTestSupport.h"
#include "fixtures/FileSizeLimit.h"
#include "meeting/MeetingGlobals.h"
#include "meeting/MeetingRecorder.h"
#include "meeting/MeetingState.h"
#include "sys/Paths.h"

namespace {

// Notes what the recording operations hand to the meeting core.
class FakeHost final : public RecordingHost {
public:
    bool running = true;
    std::vector<RecordedUser> users;
    std::vector<std::string> calls;

    bool IsRunning() const override { return running; }
    // Appends to out and does not clear it, so entries the caller already holds stay in front.
    void GetMeetingUsers(std::vector<RecordedUser>& out) override {
        out.insert(out.end(), users.begin(), users.end());
    }
    void PlayInfoText(std::string_view text) override { calls.push_back("text:" + std::string(text)); }
    // Characters from 0x80 up are written as their decimal code in angle brackets, so U+20AC shows
    // as <8364> and the expected texts stay plain ASCII.
    void PlayInfoTextW(std::wstring_view text) override {
        std::string s = "wide:";
        for (wchar_t c : text)
            s += c < 0x80 ? std::string(1, static_cast<char>(c)) : "<" + std::to_string(c) + ">";
        calls.push_back(s);
    }
    void PlayMainVideo(const uint8_t*, size_t length) override {
        calls.push_back("video:" + std::to_string(length));
    }
    void PlayToolData(uint32_t type, const uint8_t*, size_t length) override {
        calls.push_back("tool" + std::to_string(type) + ":" + std::to_string(length));
    }
    void RunReplayStopped() override { calls.push_back("stopped"); }
    void RecordingFailed(int error) override { calls.push_back("failed " + std::to_string(error)); }
};

class RecordingControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        MediaMode = kMediaModeLive;
        MainUserId = 0;
        // Connects the two, so that a window added to the state during a recording can reach the
        // recorder.
        state.SetRecorder(&recorder);
    }
    void TearDown() override { MediaMode = kMediaModeLive; }

    // The time source always returns 42, so each record carries the same time and a whole file can
    // be compared byte for byte.
    MeetingRecorder recorder{[] { return 42u; }};
    CMeetingState state;
    FakeHost host;
    // Takes recorder, state and host, so it is declared after them: members are built in this
    // order and destroyed in reverse.
    RecordingControl control{recorder, state, host};
};

TEST_F(RecordingControlTest, AFullDiskEndsTheRecordingAtItsLastWholeRecord) {
    ASSERT_EQ(control.StartRecording("full.rec"), 0);
    const std::string payload(1000, 'v');  // 1024 bytes with the record's header
    // Four records go in before the limit exists; the fifth still fits under it.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(recorder.WriteVideo(7, payload.data(), payload.size()), 0);
    {
        // The disk fills up half way through the sixth record.
        FileSizeLimit full(16 + 5 * 1024 + 512);
        // The limit is 16 + 5120 + 512 = 5648 bytes, while six whole records need 6160, so the
        // sixth write stops part way.
        ASSERT_TRUE(full.ok());
        EXPECT_EQ(recorder.WriteVideo(7, payload.data(), payload.size()), 0);
        EXPECT_EQ(recorder.WriteVideo(7, payload.data(), payload.size()), -1);
    }
    // The test has not called StopRecording: the failed write alone has ended the recording and
    // set the mode back to live.
    EXPECT_TRUE(recorder.IsStopped());
    EXPECT_EQ(MediaMode.load(), kMediaModeLive);
    // Writing past a file size limit reports EFBIG, and the host is told exactly once.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"failed " + std::to_string(EFBIG)}));
    EXPECT_EQ(recorder.WriteVideo(7, payload.data(), payload.size()), -1) << "no records after the stop";

    // Every whole record stays readable, and the header counts them.
    const std::string file = ReadWholeFile((plat::DataFolder() / "full.rec").string());
    // 5136 bytes: the part of the sixth record that did fit has been cut off again.
    EXPECT_EQ(file.size(), 16u + 5 * 1024);
    EXPECT_EQ(file.substr(0, 16), ExpectedFileHeader(0, 5));
    const auto records = ParseRecordFile(file);
    ASSERT_EQ(records.size(), 5u);
    for (const auto& r : records) EXPECT_EQ(r.payload, payload);
}

TEST_F(RecordingControlTest, StartWritesOpeningEventsAndStopReturnsToLive) {
    FakeSmallVideo w30(30), w12(12);
    ASSERT_EQ(state.AddUserWindow(30, &w30), 0);
    ASSERT_EQ(state.AddUserWindow(12, &w12), 0);  // written before recording: not in the file
    // Marks the first and last of the 940 bytes, so a shifted or shortened copy would show in the
    // file.
    RecordedUser known{12, {}};
    known.record[0] = 'b';
    known.record[939] = 'z';
    host.users = {known, RecordedUser{55, {}}};

    ASSERT_EQ(control.StartRecording("start.rec"), 0);
    EXPECT_EQ(MediaMode.load(), kMediaModeRecording);
    EXPECT_EQ(control.StopRecording(), 0);
    EXPECT_EQ(MediaMode.load(), kMediaModeLive);
    EXPECT_TRUE(recorder.IsStopped());

    std::string rec12(940, '\0');
    rec12[0] = 'b';
    rec12[939] = 'z';
    // Both counts are 0 although four records follow, because these events are neither audio nor
    // video.
    std::string expected = ExpectedFileHeader(0, 0);
    // User 12 comes before 30 although its window was added second. The two 11014 records then
    // follow the order of host.users.
    expected += ExpectedRecord(8, 11013, 0, 12, 42, "");
    expected += ExpectedRecord(8, 11013, 0, 30, 42, "");
    expected += ExpectedRecord(8, 11014, 0, 12, 42, rec12);
    expected += ExpectedRecord(8, 11014, 0, 55, 42, std::string(940, '\0'));
    EXPECT_EQ(ReadWholeFile(plat::DataFolder() / "start.rec"), expected);

    // Stopping again: the close fails, and only a recording mode is turned back to live.
    MediaMode = kMediaModeReplay;
    EXPECT_EQ(control.StopRecording(), -1);
    EXPECT_EQ(MediaMode.load(), kMediaModeReplay);
}

TEST_F(RecordingControlTest, FailedStartLeavesTheMediaModeAsItWas) {
    // Starting from the exit mode as well tells a mode left alone from one reset to live.
    for (int32_t before : {kMediaModeLive, kMediaModeExit}) {
        MediaMode = before;
        EXPECT_EQ(control.StartRecording("no-such-folder/x.rec"), -1);
        EXPECT_EQ(MediaMode.load(), before);
        EXPECT_EQ(control.StartRecording(""), -1);
        EXPECT_EQ(MediaMode.load(), before);
    }
    // A second start while recording fails and leaves the running recording alone.
    ASSERT_EQ(control.StartRecording("running.rec"), 0);
    EXPECT_EQ(control.StartRecording("other.rec"), -1);
    EXPECT_EQ(MediaMode.load(), kMediaModeRecording);
    EXPECT_FALSE(recorder.IsStopped());
    EXPECT_EQ(control.StopRecording(), 0);
}

TEST_F(RecordingControlTest, ReplayedRecordsGoWhereTheirTypeSays) {
    // No closing zero, so the text can only end where the length says.
    const uint8_t narrow[] = {'h', 'e', 'l', 'l', 'o'};
    // "Hi", U+20AC, a lone high surrogate, then an odd trailing byte.
    const uint8_t wide[] = {'H', 0, 'i', 0, 0xAC, 0x20, 0x00, 0xD8, 'x'};
    const uint8_t blob[7] = {};
    // The nine wide bytes make four little-endian units and a spare byte: H, i, 0x20AC (8364) and
    // the lone 0xD800, which comes out as U+FFFD (65533); the x is dropped. With length 1 there is
    // no whole unit, yet the call is still made with an empty text.
    struct Case {
        uint32_t type, sub;
        const uint8_t* data;
        size_t length;
        const char* call;  // nullptr: nothing handed on
    };
    // clang-format off
    const Case cases[] = {
        {1, 0, narrow, sizeof narrow, "text:hello"},
        {1, 1, wide, sizeof wide, "wide:Hi<8364><65533>"},
        {1, 1, wide, 1, "wide:"},
        {1, 2, narrow, sizeof narrow, nullptr},
        {2, 100, blob, 7, "video:7"},
        {3, 0, blob, 7, nullptr},
        {5, 0, blob, 7, "tool5:7"},
        {6, 0, blob, 7, "tool6:7"},
        {7, 0, blob, 7, "tool7:7"},
        {19, 0, blob, 7, "tool19:7"},
        {8, 11013, nullptr, 0, nullptr},
        {4, 0, blob, 7, nullptr},
        {5, 0, nullptr, 7, nullptr},  // no data behind a length
    };
    // clang-format on
    for (const auto& c : cases) {
        host.calls.clear();
        // PlayRecord takes the sub-type last, after the length, unlike the order of the table.
        control.PlayRecord(c.type, c.data, c.length, c.sub);
        if (c.call)
            EXPECT_EQ(host.calls, std::vector<std::string>{c.call}) << "type " << c.type << " sub " << c.sub;
        else
            EXPECT_TRUE(host.calls.empty()) << "type " << c.type << " sub " << c.sub;
    }

    // Types 1 and 19 were handed on above; once the host is not running, the same records produce
    // no call.
    host.running = false;
    host.calls.clear();
    control.PlayRecord(1, narrow, sizeof narrow, 0);
    control.PlayRecord(19, blob, 7, 0);
    EXPECT_TRUE(host.calls.empty());

    // The stop notice still arrives although running is false: it does not depend on that check.
    control.NotifyRecordStopped();
    EXPECT_EQ(host.calls, std::vector<std::string>{"stopped"});
}

}  // namespace
