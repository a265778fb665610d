#pragma once
// The commands of the user menus (a meeting member, a user of the directory, the meeting) as a plain
// model: what the main window knows when a command arrives, and the one operation each command asks for.
#include <cstdint>

// Command ids of the user menus and of the meeting user page.
enum UserMenuId : int {
    kCmdSendMessage = 178,
    kCmdSendFileMember = 32847,
    kCmdSendFileUser = 179,
    kCmdSendEmail = 32848,
    kCmdScreenRequest = 32842,
    kCmdChatRequest = 32800,
    kCmdFloorAction = 152,
    kCmdRowClick = 156,
    kCmdViewUser = 32874,
    kCmdSetMainVideo = 159,
    kCmdSetAdministrator = 153,
    kCmdKickOut = 154,
    kCmdTune = 32875,
    kCmdMemberProperties = 155,
    kCmdKickUser = 32868,
    kCmdInvite = 215,
    kCmdUserProperties = 185,
    kCmdChangeSetting = 32854,
    kCmdCloseMeeting = 2007,
    kCmdOwnUserInfo = 172,
};

// What the main window knows when a user-menu command arrives.
struct UserMenuState {
    uint32_t ownUser = 0;
    uint32_t rowUser = 0;      // the meeting user row's user (0 when no row is selected)
    bool rowSelected = false;  // a row of the meeting user list is selected
    uint32_t pickedUser = 0;   // the user last picked in the all-users page (0: none)
    uint32_t listMeeting = 0;  // the meeting of the meeting list page
    // The listed meeting's chairman as the meeting list has it, 0 when the meeting is not listed.
    uint32_t listMeetingChairman = 0;
    bool inMeeting = false;
    bool loggedIn = false;
    int meetingMode = 0;
    uint16_t ownFlags = 0;  // the own directory record's flags (kFlagAdmin, kFlagNoSelfChange)
    bool ownRecordFound = false;
    bool pickedOnline = false;  // the directory shows the picked user online
    enum class Page { kMeetings, kAllUsers, kMembers } activePage = Page::kMeetings;
};

inline constexpr uint16_t kFlagAdmin = 4;
inline constexpr uint16_t kFlagNoSelfChange = 256;

// The message boxes the commands may show.
enum class UserMenuBox { kUserNotOnline, kInfoNotUpdate, kInfoNotConnected };

// The operations the commands ask of the program. The main window carries them out; tests record them.
class UserMenuActions {
public:
    virtual ~UserMenuActions() = default;
    virtual void OpenNoteTo(uint32_t user) = 0;
    virtual void OfferFile(uint32_t own, uint32_t user) = 0;
    virtual void ShowBox(UserMenuBox box) = 0;
    virtual void OpenEmail(uint32_t user) = 0;
    virtual void RequestScreenView(uint32_t user) = 0;
    virtual void SendPrivate(uint32_t subCode, uint32_t own, uint32_t meeting, uint32_t user) = 0;
    virtual void MemberFloorAction() = 0;
    virtual void MemberRowClick() = 0;
    virtual void MemberView() = 0;
    virtual void SetMainVideo(uint32_t meeting, uint32_t own, uint32_t user) = 0;
    virtual void SetAdministrator(uint32_t meeting, uint32_t own, uint32_t user) = 0;
    virtual void KickOut(uint32_t meeting, uint32_t own, uint32_t user) = 0;
    virtual void RemoteTune(uint32_t user) = 0;
    // mode: "view_only", "self_modify" or "admin_modify".
    virtual void UserInfo(uint32_t user, const char* mode) = 0;
    virtual void KickUser(uint32_t user) = 0;
    virtual void Invite(uint32_t user) = 0;
    virtual void ChangeMeeting(uint32_t meeting) = 0;
    virtual void CloseMeeting(uint32_t user, uint32_t meeting) = 0;
    // The picked user of the all-users page is used up; resetRow: the page forgets its remembered row too.
    virtual void ClearPicked(bool resetRow) = 0;
};

// Carries out one command; false for an id that is not a user-menu command.
bool RunUserMenuCommand(int id, const UserMenuState& state, UserMenuActions& actions);
