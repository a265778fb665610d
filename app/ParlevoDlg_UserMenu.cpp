// The main window's side of the user menus: the state the commands read (the meeting user row, the user
// picked in the all-users page, the meeting of the meeting list page, the own rights) and the operations
// they ask for, carried out over the meeting core.
#include "lists/ListSelector.h"

#include "ChangeMeetingInfoDlg.h"
#include "CoreMeetingForms.h"
#include "InviteNote.h"
#include "ParlevoApp.h"
#include "ParlevoDlg.h"
#include "UserMenuCommands.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "lists/AllUserListCtrl.h"
#include "lists/PPAllUsers.h"
#include "lists/PPMeetingList.h"
#include "lists/PPUserList.h"
#include "lists/UserListCtrl.h"
#include "meeting/MeetingCore.h"
#include "msg/MessageBox.h"

namespace {

// The operations over the core and the main window.
class DlgUserMenuActions final : public UserMenuActions {
public:
    DlgUserMenuActions(CParlevoDlg& dlg, CMeetingCore& core) : dlg_(dlg), core_(core) {}

    void OpenNoteTo(uint32_t user) override { dlg_.OpenNoteWindow(user); }
    void OfferFile(uint32_t, uint32_t user) override { dlg_.RunExtension(kCmdSendFileMember, user); }
    void ShowBox(UserMenuBox box) override {
        const plat::ui::Hwnd owner = dlg_.Handle();
        switch (box) {
            case UserMenuBox::kUserNotOnline:
                LangMessageBox("UserNotOnline", plat::ui::MB_ICONWARNING, owner);
                break;
            case UserMenuBox::kInfoNotUpdate:
                LangMessageBox("InfoNotUpdate", plat::ui::MB_ICONINFORMATION, owner);
                break;
            case UserMenuBox::kInfoNotConnected:
                LangMessageBox("InfoNotConnected", plat::ui::MB_ICONINFORMATION, owner);
                break;
        }
    }
    void OpenEmail(uint32_t user) override { dlg_.RunExtension(kCmdSendEmail, user); }
    void RequestScreenView(uint32_t user) override { core_.RequestScreenView(user); }
    void SendPrivate(uint32_t subCode, uint32_t own, uint32_t meeting, uint32_t user) override {
        core_.SendPrivateData(subCode, own, meeting, user, 0, nullptr);
    }
    void MemberFloorAction() override {
        if (CPPUserList* page = dlg_.UserPage()) page->OnDblclkUser(page->List().SelectedRow());
    }
    void MemberRowClick() override {
        if (CPPUserList* page = dlg_.UserPage()) page->OnClickUser(page->List().SelectedRow());
    }
    void MemberView() override {
        if (CPPUserList* page = dlg_.UserPage()) page->OpenSelectedUserVideo(page->List().SelectedRow());
    }
    void SetMainVideo(uint32_t meeting, uint32_t own, uint32_t user) override {
        core_.SetMainVideo(meeting, own, user, 1);
    }
    void SetAdministrator(uint32_t meeting, uint32_t own, uint32_t user) override {
        core_.SetAdministrator(meeting, own, user, 1);
    }
    void KickOut(uint32_t meeting, uint32_t own, uint32_t user) override {
        core_.KickOut(meeting, own, user);
    }
    void RemoteTune(uint32_t user) override { dlg_.RunExtension(kCmdTune, user); }
    void UserInfo(uint32_t user, const char* mode) override {
        dlg_.RunExtension(kCmdUserProperties, user, mode);
    }
    void KickUser(uint32_t user) override { core_.KickUser(user); }
    void Invite(uint32_t user) override {
        MeetingInfo info;
        const bool found = core_.Meetings().GetMeetingInfo(core_.MeetingState().GetMeetingId(), info);
        const std::string text =
            InviteNote(found ? &info : nullptr, CodePageInfo::Instance().SystemCodePage());
        core_.SendNote(user, text.c_str(), static_cast<int>(text.size()));
    }
    void ChangeMeeting(uint32_t meeting) override {
        MeetingInfo info;
        if (meeting == 0 || !core_.Meetings().GetMeetingInfo(meeting, info)) return;
        const int codePage = static_cast<int>(info.Plan().CodePage());
        CoreMeetingForms port(core_, {});
        CChangeMeetingInfoDlg dialog(port);
        dialog.SetMeeting(meeting, ToUtf8(info.Name(), codePage), ToUtf8(info.Password(), codePage),
                          info.Plan().Mode());
        dialog.DoModal(&dlg_);
    }
    void CloseMeeting(uint32_t user, uint32_t meeting) override { core_.CloseMeeting(user, meeting); }
    void ClearPicked(bool resetRow) override {
        dlg_.ClearPickedUser();
        if (resetRow && dlg_.AllUsersPage()) dlg_.AllUsersPage()->ForgetRow();
    }

private:
    CParlevoDlg& dlg_;
    CMeetingCore& core_;
};

}  // namespace

void CParlevoDlg::OnUserMenuCommand(int id, uint32_t userId) {
    CMeetingCore* core = app_.core.get();
    if (!core) return;
    UserMenuState s;
    s.ownUser = core->MeetingState().GetOwnUserId();
    s.loggedIn = loggedIn_;
    s.inMeeting = inMeeting_;
    s.listMeeting = meetingPage_ ? meetingPage_->SelectedMeeting() : 0;
    s.listMeetingChairman = core->Meetings().GetChairman(s.listMeeting);
    s.meetingMode = app_.meetingMode;
    if (listSelector_) {
        const int page = listSelector_->GetSelection();
        if (page >= 0 && listSelector_->GetPage(page) == allUsersPage_)
            s.activePage = UserMenuState::Page::kAllUsers;
        if (page >= 0 && listSelector_->GetPage(page) == userPage_)
            s.activePage = UserMenuState::Page::kMembers;
    }
    if (userPage_) {
        const long row = userPage_->List().SelectedRow();
        s.rowSelected = row >= 0;
        s.rowUser = userPage_->List().UserAt(row);
    }
    // The page that raised the menu names its user: the all-users page its picked user, the meeting user
    // page its row.
    if (userId != 0 && s.activePage == UserMenuState::Page::kAllUsers) pickedUser_ = userId;
    if (userId != 0 && s.activePage == UserMenuState::Page::kMembers) {
        s.rowUser = userId;
        s.rowSelected = true;
    }
    s.pickedUser = pickedUser_;
    UserRecord own;
    s.ownRecordFound = core->Directory().GetOwnRecord(&own, nullptr) && own.UserId() != 0;
    s.ownFlags = core->Directory().GetOwnFlags();
    if (s.pickedUser != 0) {
        UserRecord record;
        UserPresence presence;
        s.pickedOnline = core->Directory().GetUserRecord(s.pickedUser, record, presence) && presence.Online();
    }
    DlgUserMenuActions actions(*this, *core);
    RunUserMenuCommand(id, s, actions);
}

void CParlevoDlg::ClearPickedUser() {
    pickedUser_ = 0;
    if (allUsersPage_) allUsersPage_->List().SetItemState(-1, 0, wxLIST_STATE_SELECTED);
}

void CParlevoDlg::RunExtension(int command, uint32_t user, const char* mode) {
    const auto it = extensions_.find(command);
    if (it != extensions_.end()) it->second(user, mode ? mode : "");
}
