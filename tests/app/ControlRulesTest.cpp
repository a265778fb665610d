// The splitter bar's clamp and the status bar's panes.
#include <gtest/gtest.h>

#include "controls/ControlRules.h"

namespace {

TEST(SplitBarClamp, KeepsTheLimitsAndTheHeight) {
    struct Case {
        int proposed, top, bottom, want;
    };
    // A 6-pixel bar in a 400-pixel parent.
    const Case cases[] = {
        {100, 50, 80, 100},  // inside the limits
        {20, 50, 80, 50},    // past the top limit: exactly at it
        {380, 50, 80, 314},  // past the bottom limit: its bottom 80 from the parent's bottom
        {-30, -1, -1, -30},  // no limits
        {390, 50, -1, 390},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampSplitBarTop(c.proposed, 6, 400, c.top, c.bottom), c.want) << c.proposed;
}

TEST(StatusPanes, EndAtTheirEdgesAndShowNamesInTheirCodePage) {
    EXPECT_EQ(StatusPaneWidths(800), (std::array<int, 4>{140, 160, 200, 300}));
    EXPECT_EQ(StatusPaneWidths(450)[3], 0);
    EXPECT_EQ(StatusPaneText("Meeting:", "\xC7\xD1\xB1\xB9", 949), "Meeting:한국");
    EXPECT_EQ(StatusPaneText("会议:", "\xB1\xB1\xBE\xA9", 936), "会议:北京");
}

}  // namespace
