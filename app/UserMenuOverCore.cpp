/*
 * Carries user-menu commands from the program's pages to the meeting core. Run gathers the
 * session, the pages and the directory into one UserMenuState, and RunUserMenuCommand then calls
 * back into this object through the UserMenuActions overrides. The overrides pass their ids to the
 * core or act on the member page. The picked user lives in a variable of the caller, so it lasts
 * from one command to the next until ClearPicked sets it to 0.
 */
#include "UserMenuOverCore.h"

#include "InviteNote.h"
#include "base/CodePageInfo.h"
#include "lists/AllUserListCtrl.h"
#include "lists/ListSelector.h"
#include "lists/PPAllUsers.h"
#include "lists/PPMeetingList.h"
#include "lists/PPUserList.h"
#include "lists/UserListCtrl.h"
#include "meeting/MeetingCore.h"

UserMenuOverCore::UserMenuOverCore(CMeetingCore& core, CListSelector& pages, uint32_t& pickedUser)
    : core_(core), pages_(pages), picked_(pickedUser) {}

UserMenuState UserMenuOverCore::ReadState(uint32_t userId, const Session& session) {
    UserMenuState s;
    s.ownUser = core_.MeetingState().GetOwnUserId();
    s.loggedIn = session.loggedIn;
    s.inMeeting = session.inMeeting;
    s.meetingMode = session.meetingMode;
    s.listMeeting = pages_.MeetingPage() ? pages_.MeetingPage()->SelectedMeeting() : 0;
    s.listMeetingChairman = core_.Meetings().GetChairman(s.listMeeting);
    // A negative selection never reaches GetPage and leaves activePage at kMeetings; the null
    // tests keep a page that does not exist from matching.
    const int page = pages_.GetSelection();
    if (page >= 0 && pages_.AllUsersPage() && pages_.GetPage(page) == pages_.AllUsersPage())
        s.activePage = UserMenuState::Page::kAllUsers;
    if (page >= 0 && pages_.UserPage() && pages_.GetPage(page) == pages_.UserPage())
        s.activePage = UserMenuState::Page::kMembers;
    if (CPPUserList* members = pages_.UserPage()) {
        const long row = members->List().SelectedRow();
        s.rowSelected = row >= 0;
        s.rowUser = members->List().UserAt(row);
    }
    // Reading the state also writes the caller's picked user. This has to stay after activePage is
    // known and before pickedUser is copied below, or the command would act on the previous pick.
    if (userId != 0 && s.activePage == UserMenuState::Page::kAllUsers) picked_ = userId;
    // The user named by the page wins over the list's row: userId 7 with no row selected still
    // gives rowUser 7 and rowSelected true.
    if (userId != 0 && s.activePage == UserMenuState::Page::kMembers) {
        s.rowUser = userId;
        s.rowSelected = true;
    }
    s.pickedUser = picked_;
    UserRecord own;
    // A record that carries user id 0 counts as not found.
    s.ownRecordFound = core_.Directory().GetOwnRecord(&own, nullptr) && own.UserId() != 0;
    s.ownFlags = core_.Directory().GetOwnFlags();
    // With no pick the directory is not asked and pickedOnline keeps its false.
    if (s.pickedUser != 0) {
        UserRecord record;
        UserPresence presence;
        s.pickedOnline = core_.Directory().GetUserRecord(s.pickedUser, record, presence) && presence.Online();
    }
    return s;
}

void UserMenuOverCore::Run(int id, uint32_t userId, const Session& session) {
    RunUserMenuCommand(id, ReadState(userId, session), *this);
}

void UserMenuOverCore::RequestScreenView(uint32_t user) {
    core_.RequestScreenView(user);
}

void UserMenuOverCore::SendPrivate(uint32_t subCode, uint32_t own, uint32_t meeting, uint32_t user) {
    core_.SendPrivateData(subCode, own, meeting, user, 0, nullptr);
}

void UserMenuOverCore::MemberFloorAction() {
    // The row is read from the list at the moment of the call, not taken from the state the
    // command was run with.
    if (CPPUserList* page = pages_.UserPage()) page->OnDblclkUser(page->List().SelectedRow());
}

void UserMenuOverCore::MemberRowClick() {
    if (CPPUserList* page = pages_.UserPage()) page->OnClickUser(page->List().SelectedRow());
}

void UserMenuOverCore::MemberView() {
    if (CPPUserList* page = pages_.UserPage()) page->OpenSelectedUserVideo(page->List().SelectedRow());
}

void UserMenuOverCore::SetMainVideo(uint32_t meeting, uint32_t own, uint32_t user) {
    core_.SetMainVideo(meeting, own, user, 1);
}

void UserMenuOverCore::SetAdministrator(uint32_t meeting, uint32_t own, uint32_t user) {
    core_.SetAdministrator(meeting, own, user, 1);
}

void UserMenuOverCore::KickOut(uint32_t meeting, uint32_t own, uint32_t user) {
    core_.KickOut(meeting, own, user);
}

void UserMenuOverCore::KickUser(uint32_t user) {
    core_.KickUser(user);
}

void UserMenuOverCore::Invite(uint32_t user) {
    MeetingInfo info;
    // When the current meeting is not in the list, InviteNote gets a null pointer instead of an
    // empty record.
    const bool found = core_.Meetings().GetMeetingInfo(core_.MeetingState().GetMeetingId(), info);
    const std::string text = InviteNote(found ? &info : nullptr, CodePageInfo::Instance().SystemCodePage());
    core_.SendNote(user, text.c_str(), static_cast<int>(text.size()));
}

void UserMenuOverCore::CloseMeeting(uint32_t user, uint32_t meeting) {
    core_.CloseMeeting(user, meeting);
}

void UserMenuOverCore::ClearPicked(bool resetRow) {
    // The pick is cleared before the page is looked up, so it goes even when there is no all-users
    // page.
    picked_ = 0;
    CPPAllUsers* page = pages_.AllUsersPage();
    if (!page) return;
    // Item -1 addresses every row; an empty state under the selected mask takes the selection off
    // them all.
    page->List().SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    if (resetRow) page->ForgetRow();
}
