#pragma once
// CParlevoDlg: the program's main window, a top-level frame with a native menu bar. Its initialisation
// builds what the client needs in a fixed order (language, sound output, menus, controls, the meeting
// core, the tools, the download folder, the long-lived dialogs' windows, the language, the login) and its
// close runs the program's one controlled exit.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "AppPlugins.h"
#include "controls/DialogI.h"
#include "msg/MessageRegistry.h"  // before the ports, which use its handles
#include "ports/UiPorts.h"

class CDIBMenu;
class CTextBox;
class CAboutDialog;
class CParlevoApp;
class RemoteControl;
class wxButton;
class wxStaticText;
class wxSplitterWindow;
class CListSelector;
class CPPMeetingList;
class CPPAllUsers;
class CPPUserList;
class CNotifyIcon;
class ITipAction;
struct RecordingParts;
// Ends the recording and replay parts (ParlevoDlg_Recording.cpp).
struct RecordingPartsDeleter {
    void operator()(RecordingParts* parts) const;
};
class CHandDlg;

class CParlevoDlg : public CDIBDialog, public MainWindowPort {
public:
    static constexpr int kTemplateId = 102;
    enum : int {
        IDC_SCREENSEND = 2170,
        IDC_HIDDEN = 2171,
        IDC_LEAVE = 2173,
        IDC_INFO = 2175,
        IDC_STATUS = 101,
        IDC_MESSAGES = 1035,
        IDC_WAITROOM = 2174,
        IDC_SPLITTER = 109,
        IDC_TABHOST = 232,
        IDC_VIDEOTAB = 230,
        ID_MENU_ABOUT = 5001,
        ID_MENU_EXIT = 5002,
        ID_MENU_LOGIN = 139,
        ID_MENU_OFFLINE = 140,
    };

    explicit CParlevoDlg(CParlevoApp& app);
    ~CParlevoDlg() override;

    // The initialisation; false (after its box) when there is no sound output: the window then ends its
    // modal run with 1.
    bool OnInitDialog();
    // The controlled exit: leaves the meeting and logs out, drains the send queue for at most a second,
    // stops the connection, saves the configuration, flushes the log, ends the process with exitCode.
    [[noreturn]] void ShutDown(int exitCode);
    plat::ui::Hwnd Handle() const { return handle_; }
    bool LoggedIn() const { return loggedIn_; }
    // Texts of the window from the current language.
    void RefreshTexts();

    // MainWindowPort.
    using CDIBDialog::SetTitle;
    void UpdateChairMenus() override;
    void SetTitle(std::string_view utf8) override;
    void EnableMenuItem(int id, bool enable) override;
    void ClickMuteButton() override {}
    plat::ui::Hwnd LocalPreviewWindow() override {
        return video_ ? video_->LocalPreviewWindow() : plat::ui::Hwnd{};
    }
    void SetLocalPreviewSize(int, int) override {}
    // Recording and replay (ParlevoDlg_Recording.cpp): the replay's end, the replay dialog, and the
    // replay stopped at shut-down.
    void OnReplayStopped() override;
    void ShowReplayDialog(bool show) override;
    void StopReplay();
    bool TakeEnterAfterCreate() override { return false; }
    bool TakeMainPlaceOnEntry() override { return false; }
    // Receive hand-offs of tool data (ParlevoDlg_Tools.cpp): each passes the block to its tool, if any.
    void OnWhiteboardData(const uint8_t* data, uint32_t length) override;
    void OnDocShareData(const uint8_t* data, uint32_t length) override;
    void OnPollData(const uint8_t* data, uint32_t length) override;
    void OnBrowseData(const uint8_t* data, uint32_t length) override;
    // Commands 180 (show the whiteboard) and 1058 (meeting request 1061).
    void OnShowWhiteboard();
    void OnCommand1058();
    // Desktop sharing (ParlevoDlg_RemoteControl.cpp): command 32842 asks user to let us watch its
    // desktop; the dialogue and button 2067 live in RemoteControl.
    void RequestScreenView(uint32_t user);
    RemoteControl* Remote() { return remote_.get(); }

    // The list selector's pages and the handlers of the core's messages (ParlevoDlg_Lists.cpp).
    CPPMeetingList* MeetingPage() const { return meetingPage_; }
    CPPUserList* UserPage() const { return userPage_; }
    CPPAllUsers* AllUsersPage() const { return allUsersPage_; }
    // The pointer window; the screen broadcast shows and hides it (CHandDlg::SetBroadcasting).
    CHandDlg* HandWindow() const { return hand_; }
    void OnLoginResult(plat::ui::WPARAM ok);
    void OnLoggedOut();
    void OnMeetingEntered();
    void OnMeetingLeft();
    void OnMainSpeaker(uint32_t user);
    void OnShowAddOnPage(uint32_t command);
    // A remote tuning request from sender (96 bytes at request).
    void OnRemoteTune(uint32_t sender, const void* request);
    // A member's record came: in a real meeting the waiting-room box names the member.
    void OnMemberRecord(uint32_t user);
    // The chair flag of the meeting state, as UpdateChairMenus last saw it.
    bool ChairMenusEnabled() const { return chairMenus_; }

    // The user menus' commands (ParlevoDlg_UserMenu.cpp). userId: the user the page that raised the menu
    // names (the all-users page's picked user, the meeting user page's row), 0 to read the pages.
    void OnUserMenuCommand(int id, uint32_t userId);
    // Who carries out a user-menu command that opens another part's dialog (file offer, e-mail, user
    // information, meeting settings, remote tuning, the member page's row actions): (user, mode).
    using UserMenuExtension = std::function<void(uint32_t user, const std::string& mode)>;
    void SetUserMenuExtension(int command, UserMenuExtension fn) { extensions_[command] = std::move(fn); }
    void RunExtension(int command, uint32_t user, const char* mode = nullptr);
    void ClearPickedUser();
    // Notes and notices (ParlevoDlg_Notes.cpp): the note window for a user, a received note (its bytes
    // with their prefix), a user's entry, a speak request, a chat request.
    void OpenNoteWindow(uint32_t user);
    void OnNoteReceived(uint32_t sender, const std::string& note);
    void OnUserEntered(uint32_t user);
    void OnSpeakRequest(uint32_t user);
    void OnChatRequest(uint32_t user);
    void ShowNotice(const std::wstring& text, uint32_t stayMs, std::unique_ptr<ITipAction> action,
                    const std::string& okText = {});

private:
    void BuildMenus();
    void BindToolCommands();
    void CreateControls();
    void CreateMeetingCore();
    void LayOut();
    void ChooseLanguage();
    // ParlevoDlg_Lists.cpp: the (empty) list selector among the controls, its pages once the core
    // exists, the handlers of the core's messages, the texts of the pages.
    wxWindow* CreateListSelector(wxWindow* parent);
    void CreateListPages();
    void BindCoreMessages();
    void RefreshListTexts();
    void ShowMeetingStatus();
    // A control of the window by id (buttons the handlers switch); nothing when there is none.
    void EnableControl(int id, bool enable);
    void SetControlText(int id, const std::string& utf8);
    void CreateRemoteControl();
    void BindNoteMessages();
    std::function<int(uint32_t, const std::string&)> NoteSender();
    // ParlevoDlg_Commands.cpp: timer 1 and the tray icon, once the window runs.
    void StartCommands();
    void OnCommandTimer(uintptr_t id);
    void CreateRecordingControl();
    void RefreshRecordingTexts();
    // The waiting-room poll and box by the current meeting's name; a later record of the meeting (its
    // name came after the entry) decides again, acting only when the answer changes.
    void ApplyWaitingRoom(bool entering);

    CParlevoApp& app_;
    plat::ui::Hwnd handle_;
    std::unique_ptr<CDIBMenu> menu_;
    std::unique_ptr<ISoundOutput> sound_;
    std::unique_ptr<IToolLibraries> tools_;
    std::unique_ptr<IVideoWindows> video_;
    std::unique_ptr<ITabHost> tabHost_;
    CAboutDialog* about_ = nullptr;
    wxSplitterWindow* splitter_ = nullptr;
    wxWindow* pageArea_ = nullptr;
    std::unique_ptr<CTextBox> messages_;
    std::unique_ptr<CTextBox> waitingRoom_;
    CListSelector* listSelector_ = nullptr;
    CPPMeetingList* meetingPage_ = nullptr;
    CPPAllUsers* allUsersPage_ = nullptr;
    CPPUserList* userPage_ = nullptr;
    CHandDlg* hand_ = nullptr;
    wxButton* screenSend_ = nullptr;
    wxButton* leave_ = nullptr;
    wxButton* remoteControl_ = nullptr;
    std::unique_ptr<RemoteControl> remote_;
    std::unique_ptr<RecordingParts, RecordingPartsDeleter> recording_;
    wxStaticText* info_ = nullptr;
    std::string caption_;
    bool notInWaitingRoom_ = false;
    bool chairMenus_ = false;
    bool soundMuted_ = false;
    std::atomic<bool> loggedIn_{false};
    bool inMeeting_ = false;
    bool spare_ = false;
    bool controlsCreated_ = false;
    bool fullScreen_ = false;
    int skinCommand_ = 5050;
    bool shuttingDown_ = false;
    uint32_t pickedUser_ = 0;
    std::unique_ptr<CNotifyIcon> tray_;
    std::map<int, UserMenuExtension> extensions_;
};
