// The main window: the list selector with the meeting list, all users and the meeting's users, and the
// handlers of the core's messages about login, logout, entering and leaving a meeting, the main speaker
// and the tool pages.
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <vector>

#include "ParlevoApp.h"
#include "ParlevoDlg.h"
#include "PresentationHost.h"
#include "TableMenus.h"
#include "ToolBinding.h"
#include "base/AppLogger.h"
#include "base/ByteOrder.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "controls/EditBox.h"
#include "controls/UStatusBarCtrl.h"
#include "lists/AllUserListCtrl.h"
#include "lists/HandDlg.h"
#include "lists/ListSelector.h"
#include "lists/MeetingListCtrl.h"
#include "lists/PPAllUsers.h"
#include "lists/PPMeetingList.h"
#include "lists/PPUserList.h"
#include "lists/UserListCtrl.h"
#include "meeting/ClientConfig.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "msg/MessageBox.h"
#include "protocol/CoreMessages.h"

namespace {

// All timers of the window arrive in one WM_TIMER handler, so this id has to differ from the hello
// timer's 1.
constexpr uintptr_t kWaitingRoomTimer = 3;
constexpr uint32_t kWaitingRoomPollMs = 10000;
// The waiting room is an ordinary meeting known by this exact name; ApplyWaitingRoom compares it
// byte for byte.
constexpr const char* kWaitingRoomName = "Waiting Room";

wxString Wx(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

// Buttons and menu items the handlers switch.
enum : int {
    kBtnCreateLeave = 1021,
    kBtnCreateMeeting = 1027,
    kBtnEnterMeeting = 2064,
    kMenuLogin = 139,
    kMenuOffLine = 140,
    kMenuCreateMeeting = 141,
    kMenuBroadMsg = 164,
    kMenuWizard = 32777,
    kMenuRecord = 174,
    kMenuReplay = 175,
    kMenuStop = 177,
    kMenuPlayMedia = 32855,
    kMenuPolling = 32857,
    kMenuFloatBoard = 32867,
    kMenuFloatBrowse = 32866,
    kMenuFloatDocShare = 32864,
};

// The menu states that follow a login and a logout.
struct LoginMenuState {
    int id;
    bool afterLogin, afterLogout;
};
// Record and stop are off in both columns: recording is enabled by entering a meeting, not by
// logging in.
constexpr LoginMenuState kLoginMenus[] = {{kMenuLogin, false, true},         {kMenuOffLine, true, false},
                                          {kMenuCreateMeeting, true, false}, {kMenuBroadMsg, true, false},
                                          {kMenuWizard, false, true},        {kMenuRecord, false, false},
                                          {kMenuReplay, false, true},        {kMenuStop, false, false}};

// A menu item and whether it is enabled.
struct MenuState {
    int id;
    bool enabled;
};

// The record that opens a start page in co-browsing as if it had been received: navigate, the start
// page's tab key, the address in a 1,024-byte field.
std::vector<uint8_t> StartPageRecord(const std::string& address) {
    // The record is 20 bytes of header and the field, 1,044 in all: the command at 0, the three
    // key numbers at 4, 8 and 12, the field's length at 16 and the address from 20.
    constexpr uint32_t kNavigate = 3, kKey[] = {200, 20000, 100}, kAddressField = 1024;
    std::vector<uint8_t> r(20 + kAddressField, 0);
    PutLE32(&r[0], kNavigate);
    for (size_t i = 0; i < 3; ++i) PutLE32(&r[4 + 4 * i], kKey[i]);
    PutLE32(&r[16], kAddressField);
    // A short address is followed by the zeros the vector started with; a longer one is cut at
    // 1,024 bytes, so the copy cannot run past the record.
    std::copy_n(address.begin(), std::min<size_t>(address.size(), kAddressField), r.begin() + 20);
    return r;
}

}  // namespace

// Makes the selector without pages, so that CreateControls can place it; CreateListPages fills it
// once there is a core.
wxWindow* CParlevoDlg::CreateListSelector(wxWindow* parent) {
    listSelector_ = new CListSelector(parent, wxSize(290, -1));
    return listSelector_;
}

// Fills the selector and connects its pages to this window. Both the core and the selector have to
// exist, as neither is tested.
void CParlevoDlg::CreateListPages() {
    CMeetingCore& core = *app_.core;
    listSelector_->InitPages(core);
    meetingPage_ = listSelector_->MeetingPage();
    allUsersPage_ = listSelector_->AllUsersPage();
    userPage_ = listSelector_->UserPage();
    ListMenuHost host;
    // The three pages get the same callbacks, so a user menu command ends in OnUserMenuCommand
    // whichever list it came from, and the chair state is asked for when needed instead of being
    // stored in the pages.
    host.command = [this](int id, uint32_t user) { OnUserMenuCommand(id, user); };
    host.chairMenus = [this] { return ChairMenusEnabled(); };
    meetingPage_->SetMenuHost(host);
    allUsersPage_->SetMenuHost(host);
    userPage_->SetMenuHost(host);
    if (video_)
        video_->SetWindowClosed([this] {
            if (userPage_) userPage_->OnVideoWindowClosed();
        });
    // A meeting entered before its record came shows its name once the record is in.
    meetingPage_->List().SetReloaded([this] {
        // Until its record arrives a waiting room has no matching name and is taken for a real
        // meeting; passing false lets ApplyWaitingRoom correct that and otherwise change nothing.
        if (!inMeeting_) return;
        ShowMeetingStatus();
        ApplyWaitingRoom(false);
    });
}

void CParlevoDlg::RefreshListTexts() {
    // A language can be chosen before the pages exist. The three page pointers are set together,
    // so testing one is enough.
    if (!listSelector_ || !meetingPage_) return;
    listSelector_->SetLangText();
    meetingPage_->SetLangText();
    meetingPage_->List().RefreshHeadings();
    allUsersPage_->List().RefreshHeadings();
    userPage_->List().RefreshHeadings();
}

// Connects the messages sent to this window with their handlers. The helper drops the second
// parameter and answers 0; remote tuning is bound directly because it needs that parameter.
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
    // Both timers end here: OnCommandTimer picks out the hello timer, and the waiting-room timer
    // asks the core again as long as there is a meeting id.
    on(plat::ui::WM_TIMER, [this](plat::ui::WPARAM id) {
        OnCommandTimer(id);
        CMeetingCore* core = app_.core.get();
        if (id == kWaitingRoomTimer && core && core->MeetingState().GetMeetingId() != 0)
            core->PollWaitingRoom(core->MeetingState().GetMeetingId(), core->MeetingState().GetOwnUserId());
    });
}

// FindWindow searches the whole window tree, unlike OwnControl, so buttons inside the list pages
// are reached too. An id without a window is ignored.
void CParlevoDlg::EnableControl(int id, bool enable) {
    if (wxWindow* w = FindWindow(id)) w->Enable(enable);
}

void CParlevoDlg::OnLoginResult(plat::ui::WPARAM ok) {
    // Only 1 means success; after any other result the window stays in its logged-out state.
    if (ok != 1) return;
    // From here on the hello timer sends, because OnCommandTimer tests this flag at each tick.
    loggedIn_ = true;
    for (int id : {kBtnCreateMeeting, kBtnEnterMeeting, kBtnCreateLeave}) EnableControl(id, true);
    for (const LoginMenuState& m : kLoginMenus) EnableMenuItem(m.id, m.afterLogin);
    CMeetingCore* core = app_.core.get();
    if (!core) return;
    core->RequestMeetingList(core->MeetingState().GetOwnUserId());
    if (ToolBinding* tools = tools_ ? tools_->Binding() : nullptr) {
        if (tools->Browser() && tools->BrowserCalls().clear) tools->BrowserCalls().clear(tools->Browser());
        if (const FoliantCalls* ds = tools->DocShare()) {
            if (ds->setUserId) ds->setUserId(tools->DocShareWindow(), core->MeetingState().GetOwnUserId());
            // No meeting yet: 0 stands until OnMeetingEntered passes the real id.
            if (ds->setMeetingId) ds->setMeetingId(tools->DocShareWindow(), 0);
        }
    }
}

void CParlevoDlg::OnLoggedOut() {
    // The meeting-left handling runs first, with all its consequences.
    plat::ui::SendMessage(handle_, WM_MEETINGLEFT, 0, 0);
    loggedIn_ = false;
    // OnMeetingLeft returns early after a real meeting and then leaves this flag set, so it is
    // cleared here for both cases.
    inMeeting_ = false;
    for (int id : {kBtnCreateMeeting, kBtnEnterMeeting, kBtnCreateLeave}) EnableControl(id, false);
    for (const LoginMenuState& m : kLoginMenus) EnableMenuItem(m.id, m.afterLogout);
    if (CMeetingCore* core = app_.core.get()) {
        // The lists belong to the ended login; they are filled again after the next one.
        core->Directory().Clear();
        core->Meetings().Clear();
        core->Members().ClearRows();
    }
    if (meetingPage_) {
        meetingPage_->EnableEnter(false);
        meetingPage_->ClearInfo();
    }
}

// Switches the window to its meeting state: flags and labels, menus, tools, then the status line
// and the room's start page. The meeting and user ids are read from the core, which must hold them
// before the message arrives.
void CParlevoDlg::OnMeetingEntered() {
    plat::ui::PostMessage(handle_, WM_RELAYOUT, 0, 0);
    CMeetingCore* core = app_.core.get();
    if (!core) return;
    // Set before the labels are refreshed and the double-screen entry is enabled, so that the
    // window's state is already that of a meeting.
    inMeeting_ = true;
    RefreshCommandLabels();
    if (listSelector_ && userPage_) listSelector_->SetSelection(listSelector_->FindPage(userPage_));
    for (const MenuState m : {MenuState{kMenuCreateMeeting, false}, MenuState{kMenuBroadMsg, false},
                              MenuState{kMenuPlayMedia, true}, MenuState{kMenuPolling, true}})
        EnableMenuItem(m.id, m.enabled);
    EnableDoubleScreen(true);
    const uint32_t meeting = core->MeetingState().GetMeetingId();
    const uint32_t own = core->MeetingState().GetOwnUserId();
    AppLogger::Instance().Printf("meeting %u entered", meeting);
    ToolBinding* tools = tools_ ? tools_->Binding() : nullptr;
    if (tools) {
        if (tools->Whiteboard() && tools->WhiteboardCalls().setId)
            tools->WhiteboardCalls().setId(tools->Whiteboard(), static_cast<int>(meeting),
                                           static_cast<int>(own));
        if (tools->Browser() && tools->BrowserCalls().setId)
            tools->BrowserCalls().setId(tools->Browser(), static_cast<int>(meeting), static_cast<int>(own));
        if (const FoliantCalls* ds = tools->DocShare(); ds && ds->setMeetingId)
            ds->setMeetingId(tools->DocShareWindow(), meeting);
        if (IPollClient* poll = tools->Poll()) {
            // The poll tool learns who the user is, with 1 for the chairman and 0 for anyone else,
            // before it is told to enter.
            poll->SetUser(static_cast<int>(own), own == core->Meetings().GetChairman(meeting) ? 1 : 0);
            poll->EnterMeeting(static_cast<int>(meeting));
        }
    }
    UpdateChairMenus();
    EnableControl(IDC_HIDDEN, true);
    // Recording becomes possible while replay goes off, the reverse of the logged-out state.
    for (const MenuState m :
         {MenuState{kMenuRecord, true}, MenuState{kMenuReplay, false}, MenuState{kMenuStop, false}})
        EnableMenuItem(m.id, m.enabled);
    ShowMeetingStatus();
    // Has to run before the start page is chosen, because it sets notInWaitingRoom_, which decides
    // between the two addresses.
    ApplyWaitingRoom(true);
    // The start page of the room: the waiting room's or the meeting's.
    const std::string& page = notInWaitingRoom_ ? app_.Config().display_url : app_.Config().wait_url;
    // The page is fed to the browser tool as a received record, so it takes the same way as one
    // from the network; an empty address opens nothing.
    if (tools && tools->Browser() && tools->BrowserCalls().receive && !page.empty()) {
        const std::vector<uint8_t> record = StartPageRecord(page);
        tools->BrowserCalls().receive(tools->Browser(), record.data(), static_cast<unsigned>(record.size()));
    }
    core->ResetScreenView();
}

// topMenus_ was built in the order of the table, so one index serves both; the settings menu is
// found by its table id, not by a fixed position.
void CParlevoDlg::EnableDoubleScreen(bool enable) {
    const auto& top = mainmenus::MenuOf(mainmenus::kMainMenu).items;
    for (size_t p = 0; p < top.size() && p < topMenus_.size(); ++p)
        if (top[p].submenu == mainmenus::kSetting && topMenus_[p])
            EnableSubmenuEntry(*topMenus_[p], mainmenus::kSetting, mainmenus::kDoubleScreen, enable);
}

// Keeps notInWaitingRoom_, the polling timer and the waiting-room text in step with the meeting's
// name.
void CParlevoDlg::ApplyWaitingRoom(bool entering) {
    CMeetingCore* core = app_.core.get();
    if (!core) return;
    const bool waiting =
        core->Meetings().GetMeetingName(core->MeetingState().GetMeetingId()) == kWaitingRoomName;
    // On entry the state is always set, as the flag may be left from before. Later calls go on
    // only if it changed: with the flag true and the name now the waiting room's, true is compared
    // with false and the correction runs.
    if (!entering && waiting == !notInWaitingRoom_) return;
    if (waiting) {
        plat::ui::SetTimer(handle_, kWaitingRoomTimer, kWaitingRoomPollMs);
        notInWaitingRoom_ = false;
        // The box is emptied first, so the notice stands alone in it.
        waitingRoom_->Clear();
        waitingRoom_->AddLine(GetLangText("ST", "WaitingRoom"));
    } else {
        plat::ui::KillTimer(handle_, kWaitingRoomTimer);
        notInWaitingRoom_ = true;
    }
}

void CParlevoDlg::UpdateChairMenus() {
    CMeetingCore* core = app_.core.get();
    // Kept as well as applied to the menu bar; without a core the user does not count as chair.
    chairMenus_ = core && core->MeetingState().IsChair();
    // KickOut, Tune, Set Administrator, Set Main Video, View User.
    for (const int id : {154, 32875, 153, 159, 32874}) EnableMenuItem(id, chairMenus_);
}

// The message carries a pointer and no length, so the request has to be at least
// RemoteTuneRequest::kSize bytes long and stay valid during the call. A null request is dropped.
void CParlevoDlg::OnRemoteTune(uint32_t sender, const void* request) {
    if (CMeetingCore* core = app_.core.get(); core && request)
        core->ApplyRemoteTune(sender, static_cast<const uint8_t*>(request), RemoteTuneRequest::kSize);
}

void CParlevoDlg::OnMemberRecord(uint32_t user) {
    CMeetingCore* core = app_.core.get();
    // In the waiting room the box holds the waiting notice, which a member's name must not
    // replace.
    if (!core || !inMeeting_ || !notInWaitingRoom_) return;
    UserRecord record;
    UserPresence presence;
    if (!core->Members().GetUserRecord(user, record, presence)) return;
    // Each record replaces the line before it, so the box shows the latest member only.
    waitingRoom_->Clear();
    waitingRoom_->AddLine(GetLangText("ST", "Pre_Name") + " " +
                          ToUtf8(record.Name(), static_cast<int>(record.CodePage())) + " " +
                          GetLangText("ST", "Post_Name"));
}

// Shows the meeting and its chairman. It runs on entry and again when the meeting list is
// reloaded, since the name may not be known the first time.
void CParlevoDlg::ShowMeetingStatus() {
    CMeetingCore* core = app_.core.get();
    if (!core || !status_) return;
    const uint32_t meeting = core->MeetingState().GetMeetingId();
    const int meetingCodePage = static_cast<int>(core->Meetings().GetMeetingCodePage(meeting));
    const std::string name = core->Meetings().GetMeetingName(meeting);
    const uint32_t chairman = core->Meetings().GetChairman(meeting);
    // Each name in its own pane and code page, after its label.
    status_->SetMeeting(name, meetingCodePage);
    // Chairman 0 means none is known, and the pane gets an empty name.
    status_->SetCompere(chairman != 0 ? core->Directory().GetUserNameText(chairman) : std::string(),
                        static_cast<int>(core->Directory().GetUserCodePage(chairman)));
    // The label takes UTF-8, so the name is converted here, while the status bar above gets the
    // raw bytes with their code page.
    info_->SetLabel(Wx(ToUtf8(name, meetingCodePage)));
}

// Leaving has two outcomes: a real meeting leads to the shut-down, the waiting room only undoes
// what OnMeetingEntered set up, so the user can go on to another meeting.
void CParlevoDlg::OnMeetingLeft() {
    plat::ui::KillTimer(handle_, kWaitingRoomTimer);
    if (notInWaitingRoom_) {
        // A real meeting ends the program. The shut-down runs after this handler has returned, so that
        // whoever sent the message is not held inside it.
        notInWaitingRoom_ = false;
        // The box runs its own message loop. The flag is cleared before it opens, so a second
        // leave message arriving meanwhile does not open another.
        plat::ui::MessageBox(GetLangText("ST", "LeaveMeetingTip"), "",
                             plat::ui::MB_OK | plat::ui::MB_ICONERROR, handle_);
        CallAfter([this] { ShutDown(); });
        return;
    }
    CMeetingCore* core = app_.core.get();
    ToolBinding* tools = tools_ ? tools_->Binding() : nullptr;
    // A screen broadcast of the own screen ends; the camera sends again.
    EndBroadcastOnLeave();
    if (tools) {
        if (const FoliantCalls* ds = tools->DocShare(); ds && ds->setMeetingId)
            ds->setMeetingId(tools->DocShareWindow(), 0);
    }
    inMeeting_ = false;
    RefreshCommandLabels();
    // The reverse of the states set on entry; after a logout the login table then overrides the
    // first two.
    for (const MenuState m : {MenuState{kMenuCreateMeeting, true}, MenuState{kMenuBroadMsg, true},
                              MenuState{kMenuPlayMedia, false}, MenuState{kMenuPolling, false}})
        EnableMenuItem(m.id, m.enabled);
    if (tools && tools->Poll()) tools->Poll()->Show(0);
    messages_->Clear();
    for (int id : {kMenuRecord, kMenuReplay, kMenuStop}) EnableMenuItem(id, false);
    EnableDoubleScreen(false);
    // A meeting record still being written is stopped by the record command.
    if (core && !core->Recorder().IsStopped()) {
        // The event goes straight to the record command's handler, so it works although the menu
        // item has just been disabled.
        wxCommandEvent record(wxEVT_MENU, kMenuRecord);
        ProcessWindowEvent(record);
    }
    EnableControl(IDC_HIDDEN, false);
    if (core) core->Members().ClearRows();
    // Floating pages return to their tabs before the ticks of their menu items are taken off
    // below.
    if (tabHost_) tabHost_->DockFloatingPages();
    if (wxMenuBar* bar = GetMenuBar()) {
        for (int id : {kMenuFloatBoard, kMenuFloatBrowse, kMenuFloatDocShare}) {
            wxMenuItem* item = bar->FindItem(mainmenus::NativeId(id));
            // Only a checkable item may be unticked; the toolkit rejects Check on any other.
            if (item && item->IsCheckable()) item->Check(false);
        }
    }
    if (tools && tools->Whiteboard() && tools->WhiteboardCalls().clear)
        tools->WhiteboardCalls().clear(tools->Whiteboard());
    if (PPTShare* host = tools_ ? tools_->PresentationHost() : nullptr; host && host->Events())
        host->Events()->OnEvent(1, 2, nullptr);
    SetTitle(std::string_view(GetLangText("common", "VelmoraVideoConferenceSystem")));
    info_->SetLabel(Wx(GetLangText("ST", "Info")));
    // Zero is the value for nobody holding the main place, as in OnMainSpeaker.
    MainUserId = 0;
}

void CParlevoDlg::OnMainSpeaker(uint32_t user) {
    CMeetingCore* core = app_.core.get();
    if (!core) return;
    if (user == 0) {
        // Nobody holds the main place: its label empties, the status bar stays as it was.
        if (video_) video_->SetMainVideoName(std::string(), 0);
        return;
    }
    // The speaker's separate window is closed before the name goes to the main place, so the user
    // is not shown twice.
    core->CloseUserWindow(user);
    const std::string bytes = core->Directory().GetUserNameText(user);
    const int codePage = static_cast<int>(core->Directory().GetUserCodePage(user));
    if (status_) status_->SetSpokesman(bytes, codePage);
    if (video_) video_->SetMainVideoName(bytes, codePage);
    // When the own user becomes main speaker and a presentation exists, the others are told who
    // presents; for another speaker nothing is announced.
    if (user == core->MeetingState().GetOwnUserId()) {
        PPTShare* host = tools_ ? tools_->PresentationHost() : nullptr;
        if (host && host->Presentation()) host->Presentation()->AnnouncePresenter();
    }
}

void CParlevoDlg::OnShowAddOnPage(uint32_t command) {
    if (tabHost_) tabHost_->ActivatePageOfFloorCode(command);
    // Posted even without a tab host, so the layout runs after the page change is complete.
    plat::ui::PostMessage(handle_, WM_RELAYOUT, 0, 0);
}
