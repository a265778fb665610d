/*
 * Checks how the meeting state keeps its user-to-window map, and what it sends out when that map
 * changes. Adds and removals are observed from three sides: return values and lookups on the
 * state, relayout messages captured by a recording window, and event records parsed back from a
 * real file. Most tests share a fixture that wires these together under a fixed clock; the flag
 * test uses a bare state instead. Record checks come last in a test, because the file is closed
 * before it is parsed.
 */
#include "meeting/MeetingState.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "RecordTestSupport.h"
#include "meeting/MeetingGlobals.h"
#include "meeting/MeetingRecorder.h"
#include "protocol/CoreMessages.h"
#include "support/RecordingTarget.h"
#include "sys/Paths.h"

namespace {

constexpr uint32_t kNow = 1'700'000'000;

class MeetingStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This is a global, so it is reset here and again in TearDown to keep one test's main user
        // from changing the main flag in another test's records.
        MainUserId = 0;
        state.SetMainWindow(mainWindow.Handle());
        state.SetRecorder(&recorder);
        ASSERT_EQ(recorder.Open("state.rec"), 0);
    }
    void TearDown() override { MainUserId = 0; }

    size_t Relayouts() { return mainWindow.RecordsOf(WM_RELAYOUT).size(); }
    // Closes the recorder before reading, so call it once, after the last action whose record
    // matters.
    std::vector<ParsedRecord> CloseAndParse() {
        EXPECT_EQ(recorder.Close(), 0);
        return ParseRecordFile(ReadWholeFile(plat::DataFolder() / "state.rec"));
    }

    plat::ui::RecordingTarget mainWindow;
    MeetingRecorder recorder{[] { return kNow; }};
    // Declared last and so destroyed first, which means the window and recorder it points to
    // outlive it.
    CMeetingState state{[] { return kNow; }};
};

TEST(MeetingStateFlags, StartAtZeroAndChairFlagIsSettable) {
    CMeetingState state;
    EXPECT_FALSE(state.HasSoundOutput());
    EXPECT_FALSE(state.HasCamera());
    EXPECT_FALSE(state.HasAudioCapture());
    EXPECT_FALSE(state.IsChair());
    EXPECT_FALSE(state.loggedIn);
    EXPECT_EQ(state.GetOwnUserId(), 0u);
    EXPECT_EQ(state.GetMeetingId(), 0u);
    EXPECT_EQ(state.GetWindowCount(), 0);
    EXPECT_EQ(state.FindUserWindow(1), nullptr);

    EXPECT_EQ(state.SetChair(true), 0);
    EXPECT_TRUE(state.IsChair());
    EXPECT_EQ(state.SetChair(false), 0);
    EXPECT_FALSE(state.IsChair());

    // Without a main window or recorder wired up the map still works.
    FakeSmallVideo w(5);
    EXPECT_EQ(state.AddUserWindow(5, &w), 0);
    EXPECT_EQ(state.RemoveUserWindow(5), 0);
    EXPECT_EQ(state.GetWindowCount(), 0);
}

TEST_F(MeetingStateTest, AddingAUserTwiceIsRefusedWithoutPostOrRecord) {
    // With 7 as main user, the record for user 7 must carry main 1 and the one for user 8 main 0.
    MainUserId = 7;
    FakeSmallVideo first(7), second(7), other(8);
    EXPECT_EQ(state.AddUserWindow(7, &first), 0);
    EXPECT_EQ(state.AddUserWindow(7, &second), -1);
    EXPECT_EQ(state.AddUserWindow(9, nullptr), -1);
    EXPECT_EQ(state.AddUserWindow(8, &other), 0);
    EXPECT_EQ(state.FindUserWindow(7), &first);
    EXPECT_EQ(state.FindUserWindow(9), nullptr);
    EXPECT_EQ(state.GetWindowCount(), 2);
    // Four adds were tried, but only those for 7 and 8 succeeded, so the duplicate and the null
    // window posted nothing.
    EXPECT_EQ(Relayouts(), 2u);

    auto records = CloseAndParse();
    ASSERT_EQ(records.size(), 2u);
    // Window opened: event record, code 11013, main-place flag from MainUserId, no payload.
    EXPECT_EQ(records[0].type, 8u);
    EXPECT_EQ(records[0].sub, 11013u);
    EXPECT_EQ(records[0].user, 7u);
    EXPECT_EQ(records[0].main, 1u);
    EXPECT_EQ(records[0].length, 0u);
    EXPECT_EQ(records[0].time, kNow);
    EXPECT_EQ(records[1].user, 8u);
    EXPECT_EQ(records[1].main, 0u);
}

TEST_F(MeetingStateTest, RemovingPostsAndRecordsEvenWithoutAWindow) {
    FakeSmallVideo w(3);
    ASSERT_EQ(state.AddUserWindow(3, &w), 0);
    EXPECT_EQ(state.RemoveUserWindow(4), 0);  // never had a window
    EXPECT_EQ(state.GetWindowCount(), 1);
    EXPECT_EQ(state.RemoveUserWindow(3), 0);
    EXPECT_EQ(state.GetWindowCount(), 0);
    // One add plus two removals gives three, so removing the unknown user 4 counts too.
    EXPECT_EQ(Relayouts(), 3u);

    auto records = CloseAndParse();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].type, 8u);
    EXPECT_EQ(records[1].sub, 16u);
    EXPECT_EQ(records[1].user, 4u);
    EXPECT_EQ(records[1].length, 0u);
    EXPECT_EQ(records[2].sub, 16u);
    EXPECT_EQ(records[2].user, 3u);
}

// The limit is strict: a frame 89 seconds old counts, one exactly 90 seconds old does not. The
// running count goes 1, 2, 3 and then stays at 3.
TEST_F(MeetingStateTest, ActiveWindowsAreThoseWithAFrameUnder90SecondsOld) {
    struct Case {
        uint32_t user;
        uint32_t lastFrame;
        bool active;
    };
    const Case cases[] = {
        {1, kNow, true},       {2, kNow - 1, true},   {3, kNow - 89, true},
        {4, kNow - 90, false}, {5, kNow - 91, false}, {6, 0, false},  // no frame yet
    };
    // The state holds raw pointers, so each fake is allocated separately to keep its address when
    // the vector grows.
    std::vector<std::unique_ptr<FakeSmallVideo>> windows;
    int expected = 0;
    for (const auto& c : cases) {
        windows.push_back(std::make_unique<FakeSmallVideo>(c.user, nullptr, c.lastFrame));
        ASSERT_EQ(state.AddUserWindow(c.user, windows.back().get()), 0);
        expected += c.active ? 1 : 0;
        EXPECT_EQ(state.CountActiveWindows(), expected) << "after adding user " << c.user;
    }
}

TEST_F(MeetingStateTest, CloseAllPostsCloseInUserOrderAndEmptiesTheMapAtOnce) {
    std::vector<uint32_t> closed;
    // Added as 30, 10, 20 so that ascending id order can't be mistaken for insertion order.
    FakeSmallVideo a(30, &closed, kNow), b(10, &closed, kNow), c(20, &closed, kNow);
    ASSERT_EQ(state.AddUserWindow(30, &a), 0);
    ASSERT_EQ(state.AddUserWindow(10, &b), 0);
    ASSERT_EQ(state.AddUserWindow(20, &c), 0);

    std::vector<uint32_t> ids{99};  // GetUserIds appends
    EXPECT_EQ(state.GetUserIds(ids), 0);
    EXPECT_EQ(ids, (std::vector<uint32_t>{99, 10, 20, 30}));

    // Drops the three relayouts from the adds, so the counts below cover only closing and the late
    // removal.
    mainWindow.Clear();
    EXPECT_EQ(state.CloseAllWindows(), 0);
    EXPECT_EQ(closed, (std::vector<uint32_t>{10, 20, 30}));
    EXPECT_EQ(state.GetWindowCount(), 0);
    EXPECT_EQ(state.CountActiveWindows(), 0);
    EXPECT_EQ(state.FindUserWindow(10), nullptr);
    EXPECT_EQ(Relayouts(), 0u);

    // The window closing later finds nothing to remove, yet relayout and the event still happen.
    EXPECT_EQ(state.RemoveUserWindow(10), 0);
    EXPECT_EQ(Relayouts(), 1u);
    auto records = CloseAndParse();
    // Three adds plus the late removal; CloseAllWindows itself writes no record.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[3].sub, 16u);
    EXPECT_EQ(records[3].user, 10u);
}

}  // namespace
