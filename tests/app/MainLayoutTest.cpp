// The main window's geometry without a window: creation places, anchors, the button column, the right
// column under the splitter, the 4:3 main place and the choice of videos for full screen.
#include <gtest/gtest.h>

#include "MainLayout.h"

namespace {

using namespace mainlayout;

// The expected edges are mostly stated relative to neighbouring controls, so a changed width still
// has to keep the gaps. Rect::At takes left, top, width and height, while braces take left, top,
// right and bottom: the video tab at (6, 4), 244 x 230, ends at 250 and 234.
TEST(MainLayout, CreationPlacesTheLeftColumnAndTheToolAreaAsTheWindowIsWide) {
    const Creation c = Create(820, 500);
    EXPECT_EQ(c.videoTab, Rect::At(6, 4, 244, 230)) << "display area 240 x 202 with the strip around it";
    EXPECT_EQ(c.listSelector.left, 6);
    EXPECT_EQ(c.listSelector.top, c.videoTab.bottom + 8);
    EXPECT_EQ(c.listSelector.Width(), c.videoTab.Width());
    EXPECT_EQ(c.listSelector.bottom, 500 + kBottomBand - 25);
    // The right edge is the client width less 10: 820 - 10 = 810. The host ends one pixel above
    // the splitter here; LayoutRightColumn later closes that gap.
    EXPECT_EQ(c.tabHost, (Rect{c.column.right + 10, 4, 810, 352}));
    EXPECT_EQ(c.splitter, (Rect{c.tabHost.left, 353, 810, 356}));
    EXPECT_EQ(c.messages.top, 356);
    EXPECT_EQ(c.messages.left, c.tabHost.left);
    // The column's own controls: 2170 then 2173 26 below, 2175 72 below, the waiting room 94 below.
    EXPECT_EQ(c.leave.top - c.screenSend.top, 26);
    EXPECT_EQ(c.info.top - c.screenSend.top, 72);
    EXPECT_EQ(c.waitingRoom.top - c.screenSend.top, 94);
    EXPECT_EQ(c.screenSend.Width(), 120);
    EXPECT_EQ(c.screenSend.Height(), 20);
    // The column's buttons, check boxes and the two after them end above 2170.
    const Buttons b = LayoutButtons(c.column, kColumnWidth, kButtonHeight, kColumnWidth - 3, kSmallHeight);
    // Each further control takes its height plus a gap of 4, so the sum ends 4 below the last one
    // and that gap is kept above the next control too.
    EXPECT_LE(b.noAudio.bottom + 4 + kBelowChecks * (kButtonHeight + 4), c.screenSend.top);
    // Nothing of the left column reaches into the tool area.
    for (const Rect& r : {c.videoTab, c.listSelector, c.screenSend, c.waitingRoom, c.column})
        EXPECT_LT(r.right, c.tabHost.left);
}

// An anchor holds one factor for each edge: left and right move by theirs times the width change,
// top and bottom by theirs times the height change. A factor of 0 pins the edge.
TEST(MainLayout, AnchorsMoveEachEdgeByItsShareOfTheChange) {
    const Rect r{6, 240, 250, 497};
    EXPECT_EQ(Anchored(r, kFixed, 200, 100), r);
    EXPECT_EQ(Anchored(r, kDownToBottom, 200, 100), (Rect{6, 240, 250, 597}));
    EXPECT_EQ(Anchored(r, kDownToBottom, 0, -50), (Rect{6, 240, 250, 447}));
    // Top and bottom both move by 40, so the splitter stays 3 high; only its right edge takes the
    // 100.
    EXPECT_EQ(Anchored(Rect{400, 353, 810, 356}, kSplitterAnchor, 100, 40), (Rect{400, 393, 910, 396}));
    // Half of 11 is 5.5: 11.5 becomes 12 and 255.5 becomes 256, so the width stays 244. Truncation
    // would give 11 and 255.
    EXPECT_EQ(Anchored(r, Anchor{0.5, 0, 0.5, 0}, 11, 0), (Rect{12, 240, 256, 497})) << "rounded";
}

TEST(MainLayout, ButtonsStackFourApartAndTheCheckBoxesFollowTheLast) {
    const Buttons b = LayoutButtons(Rect{258, 4, 378, 497}, 120, 24, 117, 20);
    // Fatal on a mismatch, since the lines below index up to buttons[5].
    ASSERT_EQ(b.buttons.size(), 6u);
    // The first button starts 8 below the column's top: 4 + 8 = 12.
    EXPECT_EQ(b.buttons[0], Rect::At(258, 12, 120, 24));
    for (size_t i = 1; i < b.buttons.size(); ++i) {
        EXPECT_EQ(b.buttons[i].left, 258);
        EXPECT_EQ(b.buttons[i].top, b.buttons[i - 1].bottom + 4);
    }
    // The six tops run 12, 40, 68, 96, 124, 152, so the last button ends at 176 and this box
    // starts at 181. It is inset by 3 and 3 narrower, which keeps its right edge on the buttons'
    // 378.
    EXPECT_EQ(b.noVideo, Rect::At(261, b.buttons[5].bottom + 5, 117, 20));
    EXPECT_EQ(b.noAudio, Rect::At(261, b.noVideo.bottom + 3, 117, 20));
}

TEST(MainLayout, RightColumnFollowsTheSplitterAndHidesTheInputRowWhenThereIsNoRoom) {
    const Rect splitter{400, 353, 700, 356};
    const RightColumn r = LayoutRightColumn(Rect{0, 0, 900, 600}, splitter, 400);
    EXPECT_EQ(r.splitter, (Rect{400, 353, 890, 356})) << "only its width changes";
    EXPECT_EQ(r.tabHost, (Rect{400, 4, 890, 353}));
    EXPECT_EQ(r.messages, (Rect{400, 356, 890, 554}));
    EXPECT_EQ(r.send, Rect::At(822, 557, 68, 20));
    // The input ends at 816, 6 before the send button at 822, which itself ends at 890 with the
    // rest of the column.
    EXPECT_EQ(r.input, Rect::At(400, 557, 900 - 400 - 84, 20));
    EXPECT_TRUE(r.inputShown);
    struct Case {
        int bottom;
        bool shown;
    };
    // The input row starts 43 above the bottom: 399 puts it at 356, directly under the splitter,
    // while 398 would put it at 355, inside the splitter.
    for (const Case c : {Case{399, true}, Case{398, false}, Case{300, false}}) {
        SCOPED_TRACE(c.bottom);
        EXPECT_EQ(LayoutRightColumn(Rect{0, 0, 900, c.bottom}, splitter, 400).inputShown, c.shown);
    }
}

TEST(MainLayout, TheMainPlaceTakesTheLargestFourByThreeRectangle) {
    struct Case {
        int w, h, fitW, fitH;
    };
    // Width limits 320 x 300 (320 * 3 / 4 = 240), height limits 400 x 240 (240 * 4 / 3 = 320). For
    // 322 the height 241.5 is cut to 241, and an empty area stays empty.
    for (const Case c : {Case{320, 300, 320, 240}, Case{400, 240, 320, 240}, Case{322, 500, 322, 241},
                         Case{640, 480, 640, 480}, Case{0, 0, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(Fit43(c.w, c.h), Rect::At(0, 0, c.fitW, c.fitH));
    }
}

struct FullScreen : ::testing::Test {
    static constexpr int64_t kNow = 1'000'000;
    // Ages are in seconds before the fixed kNow, so the tests at the 90 second edge don't depend
    // on the clock.
    static FullScreenVideo User(uint32_t id, int64_t age) { return {id, false, kNow - age}; }
};

TEST_F(FullScreen, TheMainPlaceAloneIsOneWindow) {
    const auto c = ChooseFullScreen(FullScreenVideo{0, false, kNow - 10}, {}, false, false, kNow);
    EXPECT_EQ(c.count, 1);
    ASSERT_EQ(c.shown.size(), 1u);
    EXPECT_EQ(c.shown[0].user, 0u);
    EXPECT_FALSE(c.shown[0].local);
}

TEST_F(FullScreen, NothingRecentMeansNoFullScreen) {
    // All three remote videos are older than 90 seconds, and asking for the local one doesn't help
    // without a camera.
    const auto c = ChooseFullScreen(FullScreenVideo{0, false, kNow - 95}, {User(7, 91), User(8, 300)},
                                    /*camera*/ false, /*showLocal*/ true, kNow);
    EXPECT_EQ(c.count, 0) << "the local video counts only with a camera";
    EXPECT_TRUE(c.shown.empty());
}

TEST_F(FullScreen, OldWindowsStayBehindAndNinetySecondsIsTheEdge) {
    // No main place takes part here. The count and the shown list use different edges: at exactly
    // 90 seconds user 6 is shown but not counted, so three videos are shown while the count is 2.
    const auto c = ChooseFullScreen(std::nullopt, {User(5, 10), User(6, 90), User(7, 91)}, true, true, kNow);
    EXPECT_EQ(c.count, 2) << "user 5 and the local video; 90 seconds no longer counts";
    std::vector<uint32_t> users;
    bool local = false;
    for (const FullScreenVideo& v : c.shown) {
        if (v.local)
            local = true;
        else
            users.push_back(v.user);
    }
    EXPECT_EQ(users, (std::vector<uint32_t>{5, 6})) << "a window at most 90 seconds old is shown, 91 is not";
    EXPECT_TRUE(local);
    EXPECT_TRUE(c.shown.back().local) << "the local video comes last";
}

}  // namespace
