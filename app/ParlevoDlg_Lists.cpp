// The main window: the list selector with the meeting list, all users and the meeting's users, and the
// handlers of the core's messages about login, logout, entering and leaving a meeting, the main speaker
// and the tool pages.
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "ParlevoApp.h"
#include "ParlevoDlg.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "controls/TextBox.h"
#include "controls/UStatusBarCtrl.h"
#include "lists/AllUserListCtrl.h"
#include "lists/HandDlg.h"
#include "lists/MeetingListCtrl.h"
#include "lists/PPAllUsers.h"
#include "lists/PPMeetingList.h"
#include "lists/PPUserList.h"
#include "lists/UserListCtrl.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "msg/MessageBox.h"
#include "protocol/CoreMessages.h"

namespace {

constexpr uintptr_t kWaitingRoomTimer = 3;
constexpr uint32_t kWaitingRoomPollMs = 10000;
constexpr const char* kWaitingRoomName = "Waiting Room";

wxString Wx(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

}  // namespace

wxWindow* CParlevoDlg::CreateListSelector(wxWindow* parent) {
    listSelector_ = new wxNotebook(parent, wxID_ANY, wxDefaultPosition, wxSize(290, -1));
    return listSelector_;
}

void CParlevoDlg::CreateListPages() {
    CMeetingCore& core = *app_.core;
    meetingPage_ = new CPPMeetingList(listSelector_, core);
    allUsersPage_ = new CPPAllUsers(listSelector_, core);
    userPage_ = new CPPUserList(listSelector_, core);
    listSelector_->AddPage(meetingPage_, wxString());
    listSelector_->AddPage(allUsersPage_, wxString());
    listSelector_->AddPage(userPage_, wxString());
    // A meeting entered before its record came shows its name once the record is in.
    meetingPage_->List().SetReloaded([this] {
        if (!inMeeting_) return;
        ShowMeetingStatus();
        ApplyWaitingRoom(false);
    });
}

void CParlevoDlg::RefreshListTexts() {
    if (!listSelector_ || listSelector_->GetPageCount() < 3) return;
    const LangKey keys[] = {LangKey{"common", "RoomList"}, LangKey{"common", "UserList"},
                            LangKey{"common", "CurrentRoom"}};
    for (size_t i = 0; i < 3; ++i) listSelector_->SetPageText(i, Wx(GetLangText(keys[i])));
    meetingPage_->SetLangText();
    meetingPage_->List().RefreshHeadings();
    allUsersPage_->List().RefreshHeadings();
    userPage_->List().RefreshHeadings();
}

void CParlevoDlg::BindCoreMessages() {
    const auto on = [this](uint32_t msg, std::function<void(plat::ui::WPARAM)> fn) {
        plat::ui::SetHandler(handle_, msg, [fn = std::move(fn)](plat::ui::WPARAM w, plat::ui::LPARAM) {
            fn(w);
            return 0;
        });
    };
    on(WM_LOGINRESULT, [this](plat::ui::WPARAM ok) { OnLoginResult(ok); });
    on(WM_LOGGEDOUT, [this](plat::ui::WPARAM) { OnLoggedOut(); });
    on(WM_MEETINGENTERED, [this](plat::ui::WPARAM) { OnMeetingEntered(); });
    on(WM_MEETINGLEFT, [this](plat::ui::WPARAM) { OnMeetingLeft(); });
    on(WM_MAINSPEAKER, [this](plat::ui::WPARAM user) { OnMainSpeaker(static_cast<uint32_t>(user)); });
    on(WM_SHOWADDONPAGE,
       [this](plat::ui::WPARAM command) { OnShowAddOnPage(static_cast<uint32_t>(command)); });
    on(WM_RELAYOUT, [this](plat::ui::WPARAM) { LayOut(); });
    on(WM_MEMBERRECORD, [this](plat::ui::WPARAM user) { OnMemberRecord(static_cast<uint32_t>(user)); });
    plat::ui::SetHandler(handle_, WM_REMOTETUNE, [this](plat::ui::WPARAM sender, plat::ui::LPARAM request) {
        OnRemoteTune(static_cast<uint32_t>(sender), reinterpret_cast<const void*>(request));
        return 0;
    });
    on(plat::ui::WM_TIMER, [this](plat::ui::WPARAM id) {
        OnCommandTimer(id);
        CMeetingCore* core = app_.core.get();
        if (id == kWaitingRoomTimer && core && core->MeetingState().GetMeetingId() != 0)
            core->PollWaitingRoom(core->MeetingState().GetMeetingId(), core->MeetingState().GetOwnUserId());
    });
}

void CParlevoDlg::OnLoginResult(plat::ui::WPARAM ok) {
    if (ok != 1) return;
    loggedIn_ = true;
    if (meetingPage_) meetingPage_->EnableEnter(false);
    if (CMeetingCore* core = app_.core.get()) core->RequestMeetingList(core->MeetingState().GetOwnUserId());
}

void CParlevoDlg::OnLoggedOut() {
    // The meeting-left handling runs first, with all its consequences.
    plat::ui::SendMessage(handle_, WM_MEETINGLEFT, 0, 0);
    loggedIn_ = false;
    inMeeting_ = false;
    if (CMeetingCore* core = app_.core.get()) {
        core->Directory().Clear();
        core->Meetings().Clear();
        core->Members().ClearRows();
    }
    if (meetingPage_) {
        meetingPage_->EnableEnter(false);
        meetingPage_->ClearInfo();
    }
}

void CParlevoDlg::OnMeetingEntered() {
    plat::ui::PostMessage(handle_, WM_RELAYOUT, 0, 0);
    CMeetingCore* core = app_.core.get();
    if (!core) return;
    inMeeting_ = true;
    if (listSelector_ && userPage_) listSelector_->SetSelection(listSelector_->FindPage(userPage_));
    UpdateChairMenus();
    ShowMeetingStatus();
    ApplyWaitingRoom(true);
}

void CParlevoDlg::ApplyWaitingRoom(bool entering) {
    CMeetingCore* core = app_.core.get();
    if (!core) return;
    const bool waiting =
        core->Meetings().GetMeetingName(core->MeetingState().GetMeetingId()) == kWaitingRoomName;
    if (!entering && waiting == !notInWaitingRoom_) return;
    if (waiting) {
        plat::ui::SetTimer(handle_, kWaitingRoomTimer, kWaitingRoomPollMs);
        notInWaitingRoom_ = false;
        waitingRoom_->Clear();
        waitingRoom_->AddLine(GetLangText("ST", "WaitingRoom"));
    } else {
        plat::ui::KillTimer(handle_, kWaitingRoomTimer);
        notInWaitingRoom_ = true;
    }
}

void CParlevoDlg::UpdateChairMenus() {
    CMeetingCore* core = app_.core.get();
    chairMenus_ = core && core->MeetingState().IsChair();
    // KickOut, Tune, Set Administrator, Set Main Video, View User.
    for (const int id : {154, 32875, 153, 159, 32874}) EnableMenuItem(id, chairMenus_);
}

void CParlevoDlg::OnRemoteTune(uint32_t sender, const void* request) {
    if (CMeetingCore* core = app_.core.get(); core && request)
        core->ApplyRemoteTune(sender, static_cast<const uint8_t*>(request), RemoteTuneRequest::kSize);
}

void CParlevoDlg::OnMemberRecord(uint32_t user) {
    CMeetingCore* core = app_.core.get();
    if (!core || !inMeeting_ || !notInWaitingRoom_) return;
    UserRecord record;
    UserPresence presence;
    if (!core->Members().GetUserRecord(user, record, presence)) return;
    waitingRoom_->Clear();
    waitingRoom_->AddLine(GetLangText("ST", "Pre_Name") + " " +
                          ToUtf8(record.Name(), static_cast<int>(record.CodePage())) + " " +
                          GetLangText("ST", "Post_Name"));
}

void CParlevoDlg::ShowMeetingStatus() {
    CMeetingCore* core = app_.core.get();
    if (!core || !status_) return;
    const uint32_t meeting = core->MeetingState().GetMeetingId();
    const int meetingCodePage = static_cast<int>(core->Meetings().GetMeetingCodePage(meeting));
    const std::string name = core->Meetings().GetMeetingName(meeting);
    const uint32_t chairman = core->Meetings().GetChairman(meeting);
    // Each name in its own pane and code page, after its label.
    status_->SetMeeting(name, meetingCodePage);
    status_->SetCompere(chairman != 0 ? core->Directory().GetUserNameText(chairman) : std::string(),
                        static_cast<int>(core->Directory().GetUserCodePage(chairman)));
    info_->SetLabel(Wx(ToUtf8(name, meetingCodePage)));
}

void CParlevoDlg::OnMeetingLeft() {
    plat::ui::KillTimer(handle_, kWaitingRoomTimer);
    if (notInWaitingRoom_) {
        // A real meeting ends the program. The shut-down runs after this handler has returned, so that
        // whoever sent the message is not held inside it.
        notInWaitingRoom_ = false;
        plat::ui::MessageBox(GetLangText("ST", "LeaveMeetingTip"), "",
                             plat::ui::MB_OK | plat::ui::MB_ICONERROR, handle_);
        CallAfter([this] { ShutDown(-1); });
        return;
    }
    inMeeting_ = false;
    if (hand_) hand_->SetBroadcasting(false);
    messages_->Clear();
    if (CMeetingCore* core = app_.core.get()) core->Members().ClearRows();
    SetTitle(std::string_view(GetLangText("common", "VelmoraVideoConferenceSystem")));
    info_->SetLabel(Wx(GetLangText("ST", "Info")));
    MainUserId = 0;
}

void CParlevoDlg::OnMainSpeaker(uint32_t user) {
    CMeetingCore* core = app_.core.get();
    if (!core || user == 0) return;
    core->CloseUserWindow(user);
    if (status_)
        status_->SetSpokesman(core->Directory().GetUserNameText(user),
                              static_cast<int>(core->Directory().GetUserCodePage(user)));
}

void CParlevoDlg::OnShowAddOnPage(uint32_t) {
    // The tool pages are the tool tab host's; here only the re-layout follows.
    plat::ui::PostMessage(handle_, WM_RELAYOUT, 0, 0);
}
