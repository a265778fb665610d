// The send callbacks' rules: tool x meeting state x sender role x block size -> sent or refused.
#include <gtest/gtest.h>

#include "ToolFakes.h"
#include "meeting/MeetingGlobals.h"

namespace {

enum class Tool { Whiteboard, Browse, DocShare, Poll, Presentation, Lecture };

struct Case {
    Tool tool;
    bool inMeeting;
    bool chairMode;  // the meeting's mode is chairman control
    bool holdsMain;  // the sender holds the main place
    char firstByte;
    int len;
    bool sent;
    int result;  // what the callback answers (presentation and lecture answer nothing)
};

constexpr uint32_t kSubType[] = {5, 7, 11, 14, 15, 19};

int Call(Tool tool, const char* data, int len, unsigned docMeeting) {
    switch (tool) {
        case Tool::Whiteboard:
            return SendWhiteboardData(data, len);
        case Tool::Browse:
            return SendBrowseData(data, len);
        case Tool::DocShare:
            return SendDocShareData(data, len, docMeeting);
        case Tool::Poll:
            return SendPollData(const_cast<char*>(data), len, 0);
        case Tool::Presentation:
            SendPresentationData(data, len);
            return 0;
        case Tool::Lecture:
            SendLectureData(data, len);
            return 0;
    }
    return -99;
}

class ToolSendRules : public ::testing::TestWithParam<Case> {};

TEST_P(ToolSendRules, SentOrRefused) {
    const Case c = GetParam();
    RecordingSendPort port;
    port.meeting = c.inMeeting ? 900 : 0;
    port.mode = c.chairMode ? kMeetingModeChairControl : 0;
    port.mainUser = c.holdsMain ? port.savedUser : 55;
    SetToolSendPort(&port);
    std::string block(std::max(c.len, 1), 'x');
    block[0] = c.firstByte;
    // Document sharing sends to the meeting its caller names, whether or not one is entered.
    const unsigned docMeeting = c.inMeeting ? 901 : 0;
    EXPECT_EQ(Call(c.tool, block.data(), c.len, docMeeting), c.result);
    SetToolSendPort(nullptr);
    if (!c.sent) {
        EXPECT_TRUE(port.sent.empty());
        return;
    }
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].subType, kSubType[static_cast<int>(c.tool)]);
    EXPECT_EQ(port.sent[0].user, port.ownUser);
    EXPECT_EQ(port.sent[0].meeting, c.tool == Tool::DocShare ? 901u : 900u);
    EXPECT_EQ(port.sent[0].bytes, block.substr(0, c.len));  // unchanged, never split
}

constexpr int kMax = 31964;

INSTANTIATE_TEST_SUITE_P(
    Table, ToolSendRules,
    ::testing::Values(
        // Outside a meeting nothing is sent (document sharing is given meeting id 0 here).
        Case{Tool::Whiteboard, false, false, true, 'L', 10, false, 0},
        Case{Tool::Browse, false, false, true, 'x', 10, false, 0},
        Case{Tool::DocShare, false, false, true, 'x', 10, false, 0},
        Case{Tool::Poll, false, false, true, 'x', 10, false, 0},
        Case{Tool::Presentation, false, false, true, 'x', 10, false, 0},
        Case{Tool::Lecture, false, false, true, 'x', 10, false, 0},
        // In a meeting every tool sends; the poll answers the core's result.
        Case{Tool::Whiteboard, true, false, false, 'L', 10, true, 0},
        Case{Tool::Browse, true, false, false, 'x', 10, true, 0},
        Case{Tool::DocShare, true, false, false, 'x', 10, true, 0},
        Case{Tool::Poll, true, false, false, 'x', 10, true, 123},
        Case{Tool::Presentation, true, false, false, 'x', 10, true, 0},
        Case{Tool::Lecture, true, false, false, 'x', 10, true, 0},
        // Chairman control: a participant without the main place draws but cannot clear or switch pages.
        Case{Tool::Whiteboard, true, true, false, 'L', 10, true, 0},
        Case{Tool::Whiteboard, true, true, false, '"', 10, false, 0},
        Case{Tool::Whiteboard, true, true, false, '$', 10, false, 0},
        Case{Tool::Whiteboard, true, true, true, '"', 10, true, 0},
        Case{Tool::Whiteboard, true, true, true, '$', 10, true, 0},
        Case{Tool::Whiteboard, true, false, false, '"', 10, true, 0},
        Case{Tool::Whiteboard, true, false, false, '$', 10, true, 0},
        // The largest block passes whole; one byte more, zero or a negative length is refused.
        Case{Tool::Whiteboard, true, false, false, 'L', kMax, true, 0},
        Case{Tool::Whiteboard, true, false, false, 'L', kMax + 1, false, 0},
        Case{Tool::Browse, true, false, false, 'x', kMax + 1, false, 0},
        Case{Tool::DocShare, true, false, false, 'x', kMax, true, 0},
        Case{Tool::DocShare, true, false, false, 'x', kMax + 1, false, 0},
        Case{Tool::Poll, true, false, false, 'x', kMax, true, 123},
        Case{Tool::Poll, true, false, false, 'x', kMax + 1, false, -1},
        Case{Tool::Poll, true, false, false, 'x', 0, false, -1},
        Case{Tool::Poll, true, false, false, 'x', -5, false, -1},
        Case{Tool::Presentation, true, false, false, 'x', kMax + 1, false, 0},
        Case{Tool::Lecture, true, false, false, 'x', kMax + 1, false, 0},
        Case{Tool::Lecture, true, false, false, 'x', 0, false, 0},
        Case{Tool::Browse, true, false, false, 'x', -1, false, 0}));

TEST(ToolSend, PollAnswersMinusOneWhenTheCoreRefuses) {
    RecordingSendPort port;
    port.meeting = 900;
    port.sendResult = -1;
    SetToolSendPort(&port);
    char data[4] = {1, 2, 3, 4};
    EXPECT_EQ(SendPollData(data, 4, 0), -1);
    SetToolSendPort(nullptr);
}

TEST(ToolSend, NothingIsSentWithoutAPortOrWithNullData) {
    SetToolSendPort(nullptr);
    EXPECT_EQ(SendWhiteboardData("L", 1), 0);
    RecordingSendPort port;
    port.meeting = 900;
    SetToolSendPort(&port);
    EXPECT_EQ(SendWhiteboardData(nullptr, 10), 0);
    EXPECT_EQ(SendPollData(nullptr, 10, 0), -1);
    SetToolSendPort(nullptr);
    EXPECT_TRUE(port.sent.empty());
}

}  // namespace
