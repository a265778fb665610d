// The tool tab host's pages, placeholders and flags without a window.
#include <gtest/gtest.h>

#include "AppTabModel.h"

namespace {

using P = TabPage;
TabEntry Tab(P p) {
    return {p, false};
}
TabEntry Placeholder(P p) {
    return {p, true};
}

// Each test starts with four docked pages and nothing floating. Float with false docks a page at
// the end of the strip, so the order of these calls fixes the indices used below: Browse 0,
// Whiteboard 1, DocShare 2, Lecture 3.
struct Host : ::testing::Test {
    AppTabModel m;
    void SetUp() override {
        m.InitPages();
        m.Float(P::Whiteboard, false);
        m.Float(P::DocShare, false);
        m.Float(P::Lecture, false);
    }
};

TEST_F(Host, DockedPagesAreTabsInTheOrderTheyDocked) {
    EXPECT_EQ(m.Tabs(),
              (std::vector<TabEntry>{Tab(P::Browse), Tab(P::Whiteboard), Tab(P::DocShare), Tab(P::Lecture)}));
    EXPECT_EQ(AppTabModel::Image(P::DocShare), 3);
    EXPECT_EQ(AppTabModel::LabelKey(P::Lecture).key, "Oratel");
}

TEST_F(Host, SelectingATabSendsItsFloorCommandAndTheLectureNone) {
    struct Case {
        int index;
        int command;
    };
    // The second argument of OnSelChange is the number of video windows; at 0 the strip keeps its
    // four tabs, so the indices hold through the loop.
    for (const Case c : {Case{1, 6003}, Case{0, 6002}, Case{2, 6006}, Case{3, 0}}) {
        const TabEffects e = m.OnSelChange(c.index, 0);
        EXPECT_EQ(e.floorCommand, c.command) << c.index;
        EXPECT_TRUE(e.relayout);
        EXPECT_EQ(m.Selected(), c.index);
        EXPECT_FALSE(e.speakerToListTab) << "no video windows: the speaker page stays";
    }
}

TEST_F(Host, AFloatingPageLeavesAPlaceholderThatNeverStaysSelected) {
    m.Float(P::Whiteboard, true);
    EXPECT_TRUE(m.Floating(P::Whiteboard));
    EXPECT_EQ(m.Tabs().back(), Placeholder(P::Whiteboard));
    // With Whiteboard gone from index 1 the others move up, which puts its placeholder at index 3.
    const TabEffects e = m.OnSelChange(3, 0);
    ASSERT_TRUE(e.raiseFloating.has_value());
    EXPECT_EQ(*e.raiseFloating, P::Whiteboard);
    EXPECT_EQ(e.floorCommand, 0);
    EXPECT_EQ(m.Selected(), 0) << "the first tab";
    EXPECT_FALSE(m.SelectPage(P::Whiteboard)) << "a floor command for a floating page selects nothing";
    EXPECT_TRUE(m.SelectPage(P::DocShare));

    m.Float(P::Whiteboard, false);
    EXPECT_FALSE(m.Floating(P::Whiteboard));
    EXPECT_EQ(m.Tabs().back(), Tab(P::Whiteboard)) << "docks at the end, placeholder gone";
    EXPECT_EQ(m.Tabs().size(), 4u);
}

TEST_F(Host, LeavingTheMeetingDocksTheToolPagesButNotTheLecture) {
    EXPECT_TRUE(m.PagesToDockOnLeaving().empty());
    for (P p : {P::Lecture, P::DocShare, P::Whiteboard, P::Browse}) m.Float(p, true);
    // The result has an order of its own, neither that of the Float calls nor that of the strip.
    // Lecture floats too but is left out.
    EXPECT_EQ(m.PagesToDockOnLeaving(), (std::vector<P>{P::Whiteboard, P::Browse, P::DocShare}));
    m.Float(P::Browse, false);
    EXPECT_EQ(m.PagesToDockOnLeaving(), (std::vector<P>{P::Whiteboard, P::DocShare}));
}

TEST_F(Host, TheSpeakerPageMovesOutWithVideosAndComesBackWhenEverythingFloats) {
    TabEffects e = m.OnSelChange(1, 2);
    EXPECT_TRUE(e.speakerToListTab);
    EXPECT_TRUE(m.SpeakerMovedOut());
    EXPECT_EQ(m.Tabs().front(), Placeholder(P::Speaker));
    // The speaker placeholder goes in at the front and shifts the rest: Whiteboard was chosen at
    // index 1 and is now at 2, so the check goes through Selected instead of a fixed index.
    EXPECT_EQ(m.Tabs()[static_cast<size_t>(m.Selected())], Tab(P::Whiteboard))
        << "the chosen page stays selected";
    EXPECT_EQ(e.floorCommand, 6003);

    // Lecture is still docked during this loop, so the speaker page has to stay out.
    for (P p : {P::Whiteboard, P::Browse, P::DocShare}) {
        e = m.Float(p, true);
        EXPECT_FALSE(e.speakerFromListTab);
        EXPECT_TRUE(m.SpeakerMovedOut());
    }
    e = m.Float(P::Lecture, true);
    EXPECT_TRUE(e.speakerFromListTab) << "the last page floated brings the speaker page back";
    EXPECT_FALSE(m.SpeakerMovedOut());
    EXPECT_EQ(m.Tabs().front(), Tab(P::Speaker));
    EXPECT_EQ(m.Selected(), 0);
    EXPECT_EQ(std::count(m.Tabs().begin(), m.Tabs().end(), Placeholder(P::Speaker)), 0);

    // Clicking the speaker placeholder also brings it back.
    AppTabModel other;
    other.InitPages();
    other.OnSelChange(0, 1);
    ASSERT_EQ(other.Tabs().front(), Placeholder(P::Speaker));
    // Same index as the call before, but the placeholder now sits there, so this selection
    // restores the page instead of moving it out.
    e = other.OnSelChange(0, 1);
    EXPECT_TRUE(e.speakerFromListTab);
    EXPECT_EQ(other.Tabs().front(), Tab(P::Speaker));
    EXPECT_EQ(other.OnSelChange(0, 1).floorCommand, 6005);
}

// Lecture is found from 6012 although selecting its tab sends 0, and 0 itself must name no page.
TEST(AppTabModelCodes, AFloorCodeNamesItsPageAndOtherCodesNone) {
    const std::pair<uint32_t, std::optional<P>> cases[] = {
        {6003, P::Whiteboard}, {6002, P::Browse},  {6006, P::DocShare},  {6007, P::Fourth},
        {6012, P::Lecture},    {6005, P::Speaker}, {6001, std::nullopt}, {0, std::nullopt}};
    for (const auto& [code, page] : cases) EXPECT_EQ(AppTabModel::PageOfFloorCode(code), page) << code;
}

}  // namespace
