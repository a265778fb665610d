// The user-menu commands as a table of guards and operations.
#include "UserMenuCommands.h"

namespace {

constexpr uint32_t kChatRequest = 1073;
constexpr uint32_t kAdminMarker = 666;
constexpr uint32_t kFirstUserId = 2000;
constexpr int kNoChatMode = 2;

// The member commands that need a meeting and a selected row.
bool MemberGuard(const UserMenuState& s) {
    // Says nothing about the value of rowUser, which is passed on as it is.
    return s.inMeeting && s.rowSelected;
}

}  // namespace

// Carries out one menu command: s supplies the facts to decide on, a performs the effects. True
// means the id belongs to this table, even when a guard stopped the operation; false leaves the
// command to the caller. ClearPicked is called per command, because some commands drop the picked
// user even when nothing was done and others keep it.
bool RunUserMenuCommand(int id, const UserMenuState& s, UserMenuActions& a) {
    // A picked user wins over the selected row: picked 2005 with row 2010 gives 2005, picked 0
    // gives 2010.
    const uint32_t pickedOrRow = s.pickedUser != 0 ? s.pickedUser : s.rowUser;
    switch (id) {
        case kCmdSendMessage:
            a.OpenNoteTo(pickedOrRow);
            a.ClearPicked(true);
            return true;
        case kCmdSendFileMember:
            a.OfferFile(s.ownUser, s.rowUser);
            return true;
        case kCmdSendFileUser:
            if (s.pickedUser == 0) return true;
            if (s.pickedOnline)
                a.OfferFile(s.ownUser, s.pickedUser);
            else
                a.ShowBox(UserMenuBox::kUserNotOnline);
            // Reached for online and offline users alike, so the pick is used up even when only
            // the message box was shown.
            a.ClearPicked(true);
            return true;
        case kCmdSendEmail: {
            // Stays 0 on any page other than the two below, and the e-mail window is still opened
            // with it.
            uint32_t user = 0;
            if (s.activePage == UserMenuState::Page::kMembers) {
                user = s.rowUser;
            } else if (s.activePage == UserMenuState::Page::kAllUsers) {
                user = s.pickedUser;
                a.ClearPicked(false);
            }
            a.OpenEmail(user);
            return true;
        }
        case kCmdScreenRequest:
            if (MemberGuard(s)) a.RequestScreenView(s.rowUser);
            return true;
        case kCmdChatRequest:
            // In mode 2 no request goes out, but the pick is still cleared afterwards.
            if (s.meetingMode != kNoChatMode)
                a.SendPrivate(kChatRequest, s.ownUser, s.listMeeting, pickedOrRow);
            a.ClearPicked(false);
            return true;
        case kCmdFloorAction:
            a.MemberFloorAction();
            return true;
        case kCmdRowClick:
            a.MemberRowClick();
            return true;
        case kCmdViewUser:
            a.MemberView();
            return true;
        case kCmdSetMainVideo:
            if (MemberGuard(s)) a.SetMainVideo(s.listMeeting, s.ownUser, s.rowUser);
            return true;
        case kCmdSetAdministrator:
            if (MemberGuard(s)) a.SetAdministrator(s.listMeeting, s.ownUser, s.rowUser);
            return true;
        case kCmdKickOut:
            if (MemberGuard(s)) a.KickOut(s.listMeeting, s.ownUser, s.rowUser);
            return true;
        case kCmdTune:
            // Needs neither a meeting nor the row flag; the id alone decides. 2000 passes, 1999
            // does not.
            if (s.rowUser >= kFirstUserId) a.RemoteTune(s.rowUser);
            return true;
        case kCmdMemberProperties:
            if (MemberGuard(s)) a.UserInfo(s.rowUser, "view_only");
            return true;
        case kCmdKickUser:
            if (s.activePage != UserMenuState::Page::kAllUsers) return true;
            // The pick is cleared before s.pickedUser is read, so s must be a copy that
            // ClearPicked does not change. Here 2001 is the lowest id acted on.
            a.ClearPicked(false);
            if (s.pickedUser > kFirstUserId) a.KickUser(s.pickedUser);
            return true;
        case kCmdInvite:
            // The pick is cleared only together with an invitation; without one there is nothing
            // to clear.
            if (s.pickedUser != 0) {
                a.Invite(s.pickedUser);
                a.ClearPicked(true);
            }
            return true;
        case kCmdUserProperties:
            if (s.pickedUser == 0) return true;
            // The flag tested is the own user's, not the picked one's: it decides whether the
            // dialog opens for editing or for viewing.
            a.UserInfo(s.pickedUser, (s.ownFlags & kFlagAdmin) ? "admin_modify" : "view_only");
            a.ClearPicked(false);
            return true;
        case kCmdChangeSetting:
            // Only the chairman edits a meeting: the dialog shows the meeting's password.
            if (s.listMeeting != 0 && s.ownUser != 0 && s.listMeetingChairman == s.ownUser)
                a.ChangeMeeting(s.listMeeting);
            return true;
        case kCmdCloseMeeting:
            // An administrator's request carries 666 in place of the own id, even if the
            // administrator also chairs the meeting.
            a.CloseMeeting((s.ownFlags & kFlagAdmin) ? kAdminMarker : s.ownUser, s.listMeeting);
            return true;
        case kCmdOwnUserInfo:
            // The order matters: ownFlags is consulted only once the user is logged in and the own
            // record was found. With both missing, the connection message is the one shown.
            if (!s.loggedIn)
                a.ShowBox(UserMenuBox::kInfoNotConnected);
            else if (!s.ownRecordFound)
                a.ShowBox(UserMenuBox::kInfoNotUpdate);
            else
                a.UserInfo(s.ownUser, (s.ownFlags & kFlagNoSelfChange) ? "view_only" : "self_modify");
            return true;
        default:
            return false;
    }
}
