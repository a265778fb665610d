// The main window's buttons and main-menu commands: each command of the table arrives as a menu or button
// event with its id, the window's state is gathered and the table's operations run over the meeting core,
// the tools and the long-lived dialogs.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textentry.h>

#include "AudioFormPlugin.h"
#include "BroadcastPlugins.h"
#include "CapScreen.h"
#include "MainMenuCommands.h"
#include "ParlevoApp.h"
#include "ParlevoDlg.h"
#include "ToolBinding.h"
#include "UserMenuCommands.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "controls/FlashDialog.h"
#include "dialogs/LoginDialog.h"
#include "lists/HandDlg.h"
#include "lists/PPMeetingList.h"
#include "meeting/ClientConfig.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "meeting/NoteLog.h"
#include "msg/MessageBox.h"
#include "sys/Process.h"

#include "AudioSource.h"
#include "Ballotix.h"
#include "Oratel.h"
#include "video/VideoSource.h"

namespace {

// The user-menu commands and the main menu's own user information, which the user-menu table serves.
constexpr int kUserMenuIds[] = {
    kCmdSendMessage,      kCmdSendFileMember, kCmdSendFileUser,  kCmdSendEmail,        kCmdScreenRequest,
    kCmdChatRequest,      kCmdFloorAction,    kCmdRowClick,      kCmdViewUser,         kCmdSetMainVideo,
    kCmdSetAdministrator, kCmdKickOut,        kCmdTune,          kCmdMemberProperties, kCmdKickUser,
    kCmdInvite,           kCmdUserProperties, kCmdChangeSetting, kCmdCloseMeeting,     kCmdOwnUserInfo};

// These ids reach OnMainCommand from menu and button events alike. No id may appear in both this
// table and kUserMenuIds: the handler bound last would take the event and, as it does not skip it,
// the other one would not run.
constexpr int kMainIds[] = {kCmdSend,         kCmdCreateLeave, kCmdCreateButton,
                            kCmdCreateMenu,   kCmdMute,        kCmdLecture,
                            kCmdHandUp,       kCmdJoinMeeting, kCmdScreenSendLecture,
                            kCmdScreenSend,   kCmdPauseVideo,  kCmdPauseAudio,
                            kCmdLeave,        kCmdLogin,       kCmdOffline,
                            kCmdLoginRequest, kCmdExit,        kCmdNothing,
                            kCmdHelp,         kCmdAbout,       kCmdVideoQuality,
                            kCmdPlan,         kCmdHistory,     kCmdSendFileDialog,
                            kCmdFlux,         kCmdPlayMedia,   kCmdPoll,
                            kCmdAvWizard,     kCmdAudioForm,   kCmdCameraProperties,
                            kCmdWatchCom,     kCmdOptions,     kCmdScreenBroadcast,
                            kCmdFtp};

constexpr int kShowPoll = 5;

// Text passed in must be UTF-8. wxString::FromUTF8 gives an empty string for bytes that are not
// valid UTF-8.
wxString Wx(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

// The interface pointer is cross-cast to a window, so a null pointer, or a dialog that is not
// itself a wxWindow, shows nothing.
void ShowDialog(IAppDialog* dialog) {
    if (auto* window = dynamic_cast<wxWindow*>(dialog)) {
        window->Show();
        window->Raise();
    }
}

}  // namespace

// The table's operations over the main window and the meeting core.
class MainMenuBridge final : public MainCommandActions {
public:
    // The bridge holds plain references and owns nothing. It is built on the stack for a single
    // command, so it must not be stored beyond the call that made it.
    MainMenuBridge(CParlevoDlg& dlg, CMeetingCore& core) : dlg_(dlg), core_(core) {}

    // The answer starts as IDOK, which the final mapping turns into kCancel. The result of a box
    // that has just an OK button therefore tells the caller nothing.
    MainAnswer Ask(MainBox box) override {
        const plat::ui::Hwnd owner = dlg_.handle_;
        using namespace plat::ui;
        int answer = IDOK;
        switch (box) {
            case MainBox::kLeaveMeeting:
                answer = LangMessageBox("MsgMakeSureLeaveMeeting", MB_YESNO | MB_ICONQUESTION, owner);
                break;
            case MainBox::kGoOffline:
                answer = LangMessageBox("MsgMakeSureOffLine", MB_YESNO | MB_ICONQUESTION, owner);
                break;
            case MainBox::kContinuousShare:
                answer = LangMessageBox("ContinuousShareScreen", MB_YESNOCANCEL | MB_ICONQUESTION, owner);
                break;
            case MainBox::kOnlyInMeeting:
                answer = LangMessageBox("OnlyInMeetingCanSendIcon", MB_OK, owner);
                break;
            case MainBox::kCameraPropsError:
                answer = LangMessageBox("ErrShowVideoCfgDlg", MB_OK, owner);
                break;
        }
        // Three results come out of many button codes: IDYES gives kYes, IDNO gives kNo, and
        // whatever is left, IDCANCEL and IDOK included, gives kCancel.
        return answer == IDYES ? MainAnswer::kYes : answer == IDNO ? MainAnswer::kNo : MainAnswer::kCancel;
    }

    void Open(MainView view) override {
        CParlevoApp& app = dlg_.app_;
        switch (view) {
            case MainView::kHelp:
                plat::OpenWithDesktop(app.Config().help);
                break;
            case MainView::kAbout:
                if (dlg_.about_) dlg_.about_->Popup();
                break;
            case MainView::kVideoQuality:
                ShowVideoQualityDialog(&dlg_);
                break;
            case MainView::kPlan:
                dlg_.RunPlanDialog();
                break;
            case MainView::kNotesFile:
                plat::OpenWithDesktop(NoteLog::Path().string());
                break;
            case MainView::kFileTransfer:
                ShowDialog(app.fileTransfer.get());
                break;
            case MainView::kFlux:
                ShowDialog(app.fluxDialog.get());
                break;
            case MainView::kMediaPlayer:
                dlg_.mediaPlayer_ = PlayMediaFile();
                break;
            case MainView::kPoll:
                // The user and the meeting are handed to the poll client before it is shown.
                // Without bound tools Poll() returns null and the command does nothing.
                if (IPollClient* poll = Poll()) {
                    const uint32_t own = core_.MeetingState().GetOwnUserId();
                    // The zero test matters when no user id is assigned yet: with own 0 and
                    // ChairmanId() 0 the comparison alone would be true and the user would be
                    // passed on as chairman.
                    poll->SetUser(static_cast<int>(own), own != 0 && own == core_.ChairmanId());
                    poll->EnterMeeting(static_cast<int>(core_.MeetingState().GetMeetingId()));
                    poll->Show(kShowPoll);
                }
                break;
            case MainView::kAvWizard:
                if (Plugins().runAvWizard) {
                    // The main window is hidden for as long as the wizard call lasts. Afterwards
                    // it is shown again but minimised, so the user finds it in the task bar and
                    // not on top.
                    dlg_.Hide();
                    Plugins().runAvWizard(&dlg_);
                    dlg_.Show();
                    dlg_.Iconize(true);
                }
                break;
            case MainView::kAudioForm:
                ShowAudioForm(app.audioForm.get());
                break;
            case MainView::kWatchCom:
                ShowDialog(app.cameraSetting.get());
                break;
            case MainView::kOptions:
                dlg_.RunOptionsDialog();
                break;
            case MainView::kFtp:
                // With an empty first server entry no address can be built, so nothing is opened.
                if (!app.Config().server[0].empty())
                    plat::OpenWithDesktop("ftp://" + app.Config().server[0] + "/");
                break;
            case MainView::kCapScreen:
                RunCapScreen();
                break;
        }
    }

    // Builds the chat line from the own name and the text, sends it, then resets the input. The
    // name is converted from its record's code page to UTF-8 first, so that both parts are joined
    // in one encoding.
    void SendTyped(const std::string& text) override {
        UserRecord own;
        core_.Directory().GetOwnRecord(&own, nullptr);
        const int codePage = CodePageInfo::Instance().SystemCodePage();
        const std::string line = ToUtf8(own.Name(), static_cast<int>(own.CodePage())) + ":" + text;
        // The whole line is converted at once and its length is taken afterwards, because SendText
        // gets a count of bytes, not characters. Name "Ann" and text "hi" make "Ann:hi", 6 bytes
        // in an ASCII-based code page.
        const std::string bytes = FromUtf8(line, codePage);
        core_.SendText(static_cast<int>(bytes.size()), bytes.c_str());
        // Cleared by hand because ChangeValue below raises no text event, so the wxEVT_TEXT
        // handler that normally fills input_ does not run.
        dlg_.input_.clear();
        if (auto* box = dynamic_cast<wxTextEntry*>(dlg_.OwnControl(kCmdInputChanged))) {
            // SetValue here would send wxEVT_TEXT and run kCmdInputChanged in the middle of this
            // command.
            box->ChangeValue(wxString());
            // wxTextEntry is a mix-in and not a window, so a second cast is needed to reach
            // SetFocus.
            if (auto* w = dynamic_cast<wxWindow*>(box)) w->SetFocus();
        }
        // Done directly for the same reason: no text event arrives to update the button after the
        // box is emptied.
        EnableSend(false);
    }
    void EnableSend(bool enable) override {
        if (wxWindow* send = dlg_.OwnControl(kCmdSend)) send->Enable(enable);
    }
    void LeaveMeeting(uint32_t meeting, uint32_t own) override { core_.LeaveMeeting(meeting, own); }
    void ResetMeetingControls() override { dlg_.OnMeetingLeft(); }
    void SetMuted(bool muted) override {
        // The flag is set before the refresh because RefreshCommandLabels builds its state from
        // the members. In the opposite order the button would show the label of the old state.
        dlg_.soundMuted_ = muted;
        dlg_.RefreshCommandLabels();
    }
    void BeginLecture() override {
        // The tools, their binding and the lecture tool may each be missing. All are checked
        // before the window is touched, so a missing one leaves the state and the window as they
        // were.
        ToolBinding* tools = dlg_.tools_ ? dlg_.tools_->Binding() : nullptr;
        IOratel* lecture = tools ? tools->Lecture() : nullptr;
        if (!lecture) return;
        // Set before the modal call, so that a command handled while the lecture runs finds
        // lectureRunning true in its state.
        dlg_.lectureRunning_ = true;
        dlg_.Iconize(true);
        dlg_.RefreshCommandLabels();
        // The presenter's toolbar runs modally; its end gives the window back.
        lecture->BeginLecture(plat::ui::Hwnd{});
        // If OnLectureEnded has already run during the lecture, the flag is clear and this call
        // returns at once.
        dlg_.OnLectureEnded();
    }
    void SendSpeakText() override {
        UserRecord own;
        core_.Directory().GetOwnRecord(&own, nullptr);
        const int codePage = CodePageInfo::Instance().SystemCodePage();
        // The name is read in its record's code page; the whole line goes out in the system one.
        const std::string line = ToUtf8(own.Name(), static_cast<int>(own.CodePage())) +
                                 FollowingName(GetLangText("others", "RequestSpeak"));
        const std::string bytes = FromUtf8(line, codePage);
        core_.SendText(static_cast<int>(bytes.size()), bytes.c_str());
    }
    void RequestSpeak(uint32_t meeting, uint32_t own, uint32_t mainUser) override {
        core_.RequestSpeak(meeting, own, mainUser);
    }
    void EnterSelectedMeeting() override {
        if (dlg_.meetingPage_) dlg_.meetingPage_->OnDblclkMeeting();
    }
    // Shares the core call with StopBroadcast but clears screenSending_, and leaves broadcasting_
    // and the video source alone.
    void StopScreenSend() override {
        core_.StopScreenBroadcast();
        dlg_.screenSending_ = false;
        if (dlg_.hand_) dlg_.hand_->SetBroadcasting(false);
        dlg_.RefreshCommandLabels();
    }
    void ShowPointerWindow() override {
        if (dlg_.hand_) dlg_.hand_->SetBroadcasting(true);
    }
    void StopBroadcast() override {
        core_.StopScreenBroadcast();
        // The cast finds nothing when there is no capture or it is of another class. The rest of
        // the stop still runs.
        if (auto* video = dynamic_cast<video::CVideoSource*>(core_.VideoCapture())) video->SetSendOff(false);
        if (dlg_.hand_) dlg_.hand_->SetBroadcasting(false);
        dlg_.broadcasting_ = false;
        dlg_.RefreshCommandLabels();
    }
    void SendBroadcastStoppedText() override {
        const std::string text = FromUtf8(GetLangText("caps_screen", "ScreenBroadcastStopped"),
                                          CodePageInfo::Instance().SystemCodePage());
        core_.SendText(static_cast<int>(text.size()), text.c_str());
    }
    // The core gets the main window's handle along with the request for continuous mode. The flag
    // is set before the labels are refreshed, and the window is minimised last.
    void StartContinuousBroadcast() override {
        core_.SetScreenBroadcast(true, dlg_.handle_);
        if (dlg_.hand_) dlg_.hand_->SetBroadcasting(true);
        dlg_.broadcasting_ = true;
        dlg_.RefreshCommandLabels();
        dlg_.Iconize(true);
    }
    void AnnounceBroadcast() override { core_.SendScreenBroadcastStarted(); }
    void PauseVideo(bool paused) override {
        if (auto* video = dynamic_cast<video::CVideoSource*>(core_.VideoCapture()))
            video->SetSendPaused(paused);
    }
    void PauseAudio(bool paused) override {
        if (auto* audio = dynamic_cast<CAudioSource*>(core_.AudioCapture())) audio->SetSendPaused(paused);
    }
    // The dialog's own result is ignored: loggedIn_ decides. The command's state was gathered
    // before the dialog opened, so this return value is what brings the outcome back. With no
    // login dialog it reports the current login state.
    bool RunLogin() override {
        if (dlg_.app_.login) dlg_.app_.login->DoModal();
        return dlg_.loggedIn_;
    }
    // The id passed in is not used. The own id is read from the core at this moment, so it does
    // not depend on the state gathered before the command began.
    void RequestMeetingList(uint32_t) override {
        core_.RequestMeetingList(core_.MeetingState().GetOwnUserId());
    }
    // The user's own media is stopped through the core's handler for stop requests, with the own
    // user and current meeting filled in.
    void StopOwnMedia(uint32_t kind) override {
        core_.OnMediaStopRequest(core_.MeetingState().GetOwnUserId(), core_.MeetingState().GetMeetingId(),
                                 kind);
    }
    void Logout() override { core_.Logout(); }
    void SaveConfig() override { dlg_.app_.Config().Save(); }
    void SetMediaMode(int mode) override { MediaMode.store(mode); }
    void ShutDown() override { dlg_.ShutDown(); }
    int ShowCameraProperties() override { return core_.ShowCameraProperties(); }

private:
    IPollClient* Poll() const {
        ToolBinding* tools = dlg_.tools_ ? dlg_.tools_->Binding() : nullptr;
        return tools ? tools->Poll() : nullptr;
    }

    void RunCapScreen() {
        // Through these local references the lambdas below capture the core and the dialog
        // themselves, not this bridge.
        CMeetingCore& core = core_;
        CParlevoDlg& dlg = dlg_;
        CCapScreen::Links links;
        links.setBroadcast = [&core](bool continuous, plat::ui::Hwnd notify) {
            core.SetScreenBroadcast(continuous, notify);
        };
        links.stop = [&core] { core.StopScreenBroadcast(); };
        links.inMeeting = [&core] {
            // Both parts are needed, a completed login and a non-zero meeting id. They are read
            // anew at each call, so a meeting left while the dialog is open is noticed.
            return core.State() == CMeetingClient::kLoggedIn && core.MeetingState().GetMeetingId() != 0;
        };
        links.announceStart = [&core] { core.SendScreenBroadcastStarted(); };
        links.announceEnd = [&core] { core.SendScreenBroadcastEnded(); };
        links.sendText = [&core](const std::string& utf8) {
            // The dialog hands over UTF-8; the core is sent system code page bytes, with the
            // length counted after the conversion.
            const std::string bytes = FromUtf8(utf8, CodePageInfo::Instance().SystemCodePage());
            core.SendText(static_cast<int>(bytes.size()), bytes.c_str());
        };
        links.minimiseMainWindow = [&dlg](bool minimised) { dlg.Iconize(minimised); };
        CCapScreen dialog(&dlg, std::move(links));
        dialog.Init();
        dialog.DoModal();
        // Runs after the dialog has closed. A continuous broadcast that is still on keeps the hand
        // window in broadcasting state; otherwise it is switched back.
        if (dlg.hand_ && !dlg.broadcasting_) dlg.hand_->SetBroadcasting(false);
    }

    CParlevoDlg& dlg_;
    CMeetingCore& core_;
};

// Each id is captured by value, since the loop variable is gone by the time an event arrives. The
// handlers do not look at the event itself, so a menu entry and a button with the same id act
// alike.
void CParlevoDlg::BindMainCommands() {
    for (auto type : {wxEVT_MENU, wxEVT_BUTTON}) {
        for (int id : kMainIds)
            Bind(
                type, [this, id](wxCommandEvent&) { OnMainCommand(id); }, id);
        for (int id : kUserMenuIds)
            Bind(
                type, [this, id](wxCommandEvent&) { OnUserMenuCommand(id, 0); }, id);
    }
    // The pause commands are in kMainIds too, but a check box sends wxEVT_CHECKBOX, which the loop
    // above does not bind.
    for (int id : {kCmdPauseVideo, kCmdPauseAudio})
        Bind(
            wxEVT_CHECKBOX, [this, id](wxCommandEvent&) { OnMainCommand(id); }, id);
    Bind(
        wxEVT_TEXT,
        [this](wxCommandEvent& event) {
            // Stored before the command runs, because CommandState takes the input from this
            // member and not from the control.
            input_ = event.GetString().utf8_string();
            OnMainCommand(kCmdInputChanged);
        },
        kCmdInputChanged);
}

// Returns a copy taken at the moment of the call. What an operation changes later is not seen in
// it, so code that needs fresh values must call again. Without a core the own user and meeting id
// keep their defaults.
MainCommandState CParlevoDlg::CommandState() const {
    MainCommandState s;
    s.loggedIn = loggedIn_;
    s.inMeeting = inMeeting_;
    if (CMeetingCore* core = app_.core.get()) {
        s.ownUser = core->MeetingState().GetOwnUserId();
        s.meetingId = core->MeetingState().GetMeetingId();
    }
    s.mainUser = MainUserId.load();
    s.input = input_;
    s.muted = soundMuted_;
    s.broadcasting = broadcasting_;
    s.screenSending = screenSending_;
    s.lectureRunning = lectureRunning_;
    // The pause boxes hold their own state: a click has already changed what they read.
    const auto ticked = [this](int id) {
        // A box that does not exist counts as not ticked, so its medium reads as not paused.
        const auto* box = dynamic_cast<const wxCheckBox*>(OwnControl(id));
        return box && box->GetValue();
    };
    s.videoPaused = ticked(kCmdPauseVideo);
    s.audioPaused = ticked(kCmdPauseAudio);
    return s;
}

// Without a core nothing runs. Otherwise the state is gathered once, before the table starts, and
// a command that arrives while a modal dialog is open gets a bridge and a state of its own.
void CParlevoDlg::OnMainCommand(int id) {
    CMeetingCore* core = app_.core.get();
    if (!core) return;
    MainMenuBridge bridge(*this, *core);
    RunMainCommand(id, CommandState(), bridge);
}

// The leading :: picks the free function of the same name. Without it the lookup would stop at
// this member, which takes no arguments.
void CParlevoDlg::EndBroadcastOnLeave() {
    if (CMeetingCore* core = app_.core.get()) {
        MainMenuBridge bridge(*this, *core);
        ::EndBroadcastOnLeave(CommandState(), bridge);
    }
}

// Takes the same path as a real click, so the flag and the label change with it.
void CParlevoDlg::ClickMuteButton() {
    OnMainCommand(kCmdMute);
}

void CParlevoDlg::OnLectureEnded() {
    // Makes a repeated call harmless: the window is restored once per lecture and is not raised
    // again later.
    if (!lectureRunning_) return;
    lectureRunning_ = false;
    RefreshCommandLabels();
    Iconize(false);
    Show();
    Raise();
}

void CParlevoDlg::RefreshCommandLabels() {
    // One state serves both loops, so labels and enabling agree with each other. Callers must
    // update the members first. Controls that are not present are skipped.
    const MainCommandState s = CommandState();
    for (int id : {kCmdCreateLeave, kCmdMute, kCmdLecture, kCmdScreenSend})
        if (auto* button = dynamic_cast<wxButton*>(OwnControl(id)))
            button->SetLabel(Wx(GetLangText(MainCommandLabel(id, s))));
    for (int id : {kCmdSend, kCmdLecture})
        if (wxWindow* w = OwnControl(id)) w->Enable(MainCommandEnabled(id, s));
}
