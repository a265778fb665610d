// The list pages' menu and double-click rules without a display.
#include <gtest/gtest.h>

#include <set>

#include "UserMenuCommands.h"
#include "lists/ListMenuRules.h"

namespace {

// Fills plain structs by hand and compares what ListMenuItemEnabled and JudgeMemberDblclk answer
// with expected values, mostly from tables whose text names the failing case. The tests share
// nothing but these two ids: kOwn is put in as the own user, and kOther is somebody else who holds
// a role or a row. Fields that a test leaves alone keep the struct's defaults, so a row lists just
// what its answer depends on.
constexpr uint32_t kOwn = 2001, kOther = 2002;

TEST(ListMenuRulesTest, EveryItemIsAUserMenuCommandWithALabel) {
    for (ListMenu menu : {ListMenu::kUserMenu, ListMenu::kAllUserMenu, ListMenu::kMeetControl}) {
        std::set<int> ids;
        for (const ListMenuItem& item : ListMenuItems(menu)) {
            // Entries with id 0 are no commands; they may repeat within a menu and need no label.
            if (item.id == 0) continue;
            // The set is new for each menu, so one command may appear in two menus but not twice
            // in the same one.
            EXPECT_TRUE(ids.insert(item.id).second) << item.id;
            EXPECT_FALSE(item.label.key.empty()) << item.id;
        }
        // Without this an empty table would pass, since the checks in the loop would not run.
        EXPECT_FALSE(ids.empty());
    }
}

TEST(ListMenuRulesTest, MeetingMenuFollowsTheChairmanAndTheAdministratorRight) {
    struct Case {
        const char* what;
        uint32_t meetingChairman;
        uint16_t flags;
        bool change, close;
    } cases[] = {
        {"the chairman", kOwn, 0, true, true},
        {"an ordinary user", kOther, 0, false, false},
        {"an administrator of another's meeting", kOther, kFlagAdmin, false, true},
        {"a meeting not in the list", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        ListMenuContext ctx;
        ctx.ownUser = kOwn;
        ctx.ownFlags = c.flags;
        ctx.meetingChairman = c.meetingChairman;
        // The two commands differ only for the administrator: with chairman 2002 and kFlagAdmin
        // set, closing is allowed but changing the settings is not.
        EXPECT_EQ(ListMenuItemEnabled(ListMenu::kMeetControl, kCmdChangeSetting, ctx), c.change) << c.what;
        EXPECT_EQ(ListMenuItemEnabled(ListMenu::kMeetControl, kCmdCloseMeeting, ctx), c.close) << c.what;
    }
}

TEST(ListMenuRulesTest, DirectoryMenuKickNeedsTheRightAndInviteTheChairOrSecretaryInAMeeting) {
    struct Case {
        const char* what;
        uint16_t flags;
        bool inMeeting;
        // Ids alone give no right to invite: the last row has both equal to the own user, yet
        // inMeeting is false and invite stays disabled.
        uint32_t chairman, secretary;
        bool kick, invite;
    } cases[] = {
        {"administrator outside a meeting", kFlagAdmin, false, 0, 0, true, false},
        {"chairman", 0, true, kOwn, 0, false, true},
        {"secretary", 0, true, kOther, kOwn, false, true},
        {"member", 0, true, kOther, 0, false, false},
        {"chair ids of a meeting left", 0, false, kOwn, kOwn, false, false},
    };
    for (const Case& c : cases) {
        ListMenuContext ctx;
        ctx.ownUser = kOwn;
        ctx.ownFlags = c.flags;
        ctx.inMeeting = c.inMeeting;
        ctx.chairman = c.chairman;
        ctx.secretary = c.secretary;
        EXPECT_EQ(ListMenuItemEnabled(ListMenu::kAllUserMenu, kCmdKickUser, ctx), c.kick) << c.what;
        EXPECT_EQ(ListMenuItemEnabled(ListMenu::kAllUserMenu, kCmdInvite, ctx), c.invite) << c.what;
        EXPECT_TRUE(ListMenuItemEnabled(ListMenu::kAllUserMenu, kCmdUserProperties, ctx)) << c.what;
    }
}

TEST(ListMenuRulesTest, MemberMenuScreenRequestOnlyForAnotherSharingUserAndChairItemsByTheChairFlag) {
    ListMenuContext ctx;
    ctx.ownUser = kOwn;
    const struct {
        uint32_t row;
        bool shared, enabled;
    } screen[] = {{kOther, true, true}, {kOther, false, false}, {kOwn, true, false}};
    // The context is reused, so the checks after this loop run with the last row's values: the own
    // user's row, shared.
    for (const auto& s : screen) {
        ctx.rowUser = s.row;
        ctx.rowShared = s.shared;
        EXPECT_EQ(ListMenuItemEnabled(ListMenu::kUserMenu, kCmdScreenRequest, ctx), s.enabled)
            << s.row << " shared " << s.shared;
    }
    for (bool chair : {false, true}) {
        ctx.chairMenus = chair;
        for (int id : {kCmdKickOut, kCmdTune, kCmdSetAdministrator, kCmdSetMainVideo, kCmdViewUser})
            EXPECT_EQ(ListMenuItemEnabled(ListMenu::kUserMenu, id, ctx), chair) << id;
        EXPECT_TRUE(ListMenuItemEnabled(ListMenu::kUserMenu, kCmdSendMessage, ctx));
    }
    // chairMenus is still true from the loop above, so mode 2 disables the chat request even with
    // the chair's items enabled.
    ctx.meetingMode = 2;
    EXPECT_FALSE(ListMenuItemEnabled(ListMenu::kUserMenu, kCmdChatRequest, ctx));
    ctx.meetingMode = 1;
    EXPECT_TRUE(ListMenuItemEnabled(ListMenu::kUserMenu, kCmdChatRequest, ctx));
}

TEST(ListMenuRulesTest, MemberDoubleClickWithinTheMeetingsMode) {
    struct Case {
        const char* what;
        int32_t mode;
        uint32_t mainUser, chairman, secretary;
        bool floor;
        // The refusal in mode 1 needs both numbers at three: opened 2 with windows 3 still opens,
        // and so does opened 3 with windows 2. Mode 0 sets no such limit, as the 9 and 9 row
        // shows.
        int32_t opened;
        int windows;
        DblclkVerdict verdict;
    } cases[] = {
        {"free mode", 0, 0, kOther, 0, false, 9, 9, DblclkVerdict::kOpenCounted},
        {"mode 2, user without the floor", 2, 0, kOther, 0, false, 0, 0, DblclkVerdict::kRefuseChairmanMode},
        {"mode 2, user holding the floor", 2, 0, kOther, 0, true, 0, 0, DblclkVerdict::kOpenCounted},
        {"mode 2, the chairman", 2, 0, kOwn, 0, false, 0, 0, DblclkVerdict::kOpen},
        {"mode 2, the secretary", 2, 0, kOther, kOwn, false, 0, 0, DblclkVerdict::kOpen},
        {"mode 2, the main place", 2, kOwn, kOther, 0, false, 0, 0, DblclkVerdict::kOpen},
        {"mode 1, two opened", 1, 0, kOther, 0, false, 2, 3, DblclkVerdict::kOpenCounted},
        {"mode 1, a fourth", 1, 0, kOther, 0, false, 3, 3, DblclkVerdict::kRefuseThree},
        {"mode 1, one of three closed", 1, 0, kOther, 0, false, 3, 2, DblclkVerdict::kOpenCounted},
        {"mode 1, the chairman's fourth", 1, 0, kOwn, 0, false, 3, 3, DblclkVerdict::kOpen},
    };
    for (const Case& c : cases) {
        MemberDblclk d;
        d.ownUser = kOwn;
        // An id found nowhere in the table, so no verdict can come from the clicked user being
        // chairman, secretary or main user.
        d.user = 2005;
        d.mode = c.mode;
        d.mainUser = c.mainUser;
        d.chairman = c.chairman;
        d.secretary = c.secretary;
        d.userHoldsFloor = c.floor;
        d.opened = c.opened;
        d.windows = c.windows;
        EXPECT_EQ(JudgeMemberDblclk(d), c.verdict) << c.what;
    }
}

}  // namespace
