/*
 * Decides what the list menus contain and what they allow, from plain values alone. ListMenuItems
 * hands out fixed tables, ListMenuItemEnabled answers for one id of one menu from the right
 * click's context, and JudgeMemberDblclk weighs a double click by role first and by meeting mode
 * second. None of them changes its input, so carrying out a verdict and keeping the count of
 * opened videos is left to the caller.
 */
#include "lists/ListMenuRules.h"

#include "UserMenuCommands.h"

namespace {

constexpr int32_t kModeThreeVideos = 1;
constexpr int32_t kModeChairControl = 2;
constexpr int32_t kMaxDblclkVideos = 3;

}  // namespace

const std::vector<ListMenuItem>& ListMenuItems(ListMenu menu) {
    // The tables are built on the first call and live to the end of the program, so the returned
    // reference stays valid.
    static const std::vector<ListMenuItem> user = {
        {kCmdSendMessage, LangKey{"user_menu", "SendMessage"}},
        {kCmdSendFileMember, LangKey{"user_menu", "SendFile"}},
        {kCmdSendEmail, LangKey{"user_menu", "SendEmail"}},
        {kCmdScreenRequest, LangKey{"user_menu", "ScrRequest"}},
        {kCmdChatRequest, LangKey{"user_menu", "RequestCommunion"}},
        {0, {}},
        {kCmdFloorAction, LangKey{"user_menu", "OpenBranchHall"}},
        {kCmdViewUser, LangKey{"user_menu", "ViewUser"}},
        {kCmdSetMainVideo, LangKey{"user_menu", "SetMainVideo"}},
        {kCmdSetAdministrator, LangKey{"user_menu", "SetAdministrator"}},
        {kCmdKickOut, LangKey{"user_menu", "KickOut"}},
        {kCmdTune, LangKey{"user_menu", "Tune"}},
        {0, {}},
        {kCmdMemberProperties, LangKey{"user_menu", "UserProperties"}},
    };
    static const std::vector<ListMenuItem> allUsers = {
        {kCmdSendMessage, LangKey{"all_user_menu", "SendMessage"}},
        {kCmdSendFileUser, LangKey{"all_user_menu", "SendFile"}},
        {kCmdSendEmail, LangKey{"all_user_menu", "SendEmail"}},
        {kCmdChatRequest, LangKey{"all_user_menu", "RequestCommunion"}},
        {kCmdInvite, LangKey{"all_user_menu", "InviteToMeeting"}},
        {kCmdKickUser, LangKey{"all_user_menu", "KickUser"}},
        {0, {}},
        {kCmdUserProperties, LangKey{"all_user_menu", "UserProperties"}},
    };
    static const std::vector<ListMenuItem> meeting = {
        {kCmdChangeSetting, LangKey{"meet_control", "ChangeSetting"}},
        {kCmdCloseMeeting, LangKey{"meet_control", "CloseMeeting"}},
    };
    switch (menu) {
        case ListMenu::kUserMenu:
            return user;
        case ListMenu::kAllUserMenu:
            return allUsers;
        case ListMenu::kMeetControl:
            // Leaves the switch for the return after it, which also serves a value outside the
            // enum.
            break;
    }
    return meeting;
}

// An id without a rule of its own is enabled, so a new menu item is on until a case is added here.
bool ListMenuItemEnabled(ListMenu menu, int id, const ListMenuContext& c) {
    const bool admin = (c.ownFlags & kFlagAdmin) != 0;
    switch (menu) {
        case ListMenu::kMeetControl: {
            // An id of 0 means no user; without the first test an unset own user would equal an
            // unset chairman.
            const bool chairman = c.ownUser != 0 && c.ownUser == c.meetingChairman;
            if (id == kCmdChangeSetting) return chairman;
            if (id == kCmdCloseMeeting) return chairman || admin;
            return true;
        }
        case ListMenu::kAllUserMenu:
            if (id == kCmdKickUser) return admin;
            if (id == kCmdInvite)
                return c.inMeeting && c.ownUser != 0 && (c.ownUser == c.chairman || c.ownUser == c.secretary);
            if (id == kCmdChatRequest) return c.meetingMode != kModeChairControl;
            return true;
        case ListMenu::kUserMenu:
            switch (id) {
                case kCmdScreenRequest:
                    return c.rowShared && c.rowUser != c.ownUser;
                case kCmdChatRequest:
                    return c.meetingMode != kModeChairControl;
                case kCmdKickOut:
                case kCmdTune:
                case kCmdSetAdministrator:
                case kCmdSetMainVideo:
                case kCmdViewUser:
                    return c.chairMenus;
                default:
                    return true;
            }
    }
    return true;
}

DblclkVerdict JudgeMemberDblclk(const MemberDblclk& d) {
    // Without the test for 0, an own user not yet known would match an empty main place and count
    // as privileged.
    const bool privileged =
        d.ownUser != 0 && (d.ownUser == d.mainUser || d.ownUser == d.chairman || d.ownUser == d.secretary);
    if (privileged) return DblclkVerdict::kOpen;
    // In this mode only the floor matters: a user without it is refused whatever the counts, and
    // one with it meets no video limit.
    if (d.mode == kModeChairControl && !d.userHoldsFloor) return DblclkVerdict::kRefuseChairmanMode;
    // Both counts must reach the limit: opened 3 with windows 2 still gives kOpenCounted, opened 3
    // with windows 3 is refused.
    if (d.mode == kModeThreeVideos && d.opened >= kMaxDblclkVideos && d.windows >= kMaxDblclkVideos)
        return DblclkVerdict::kRefuseThree;
    return DblclkVerdict::kOpenCounted;
}
