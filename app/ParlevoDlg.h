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
#include <vector>

#include "AppPlugins.h"
#include "MainLayout.h"
#include "MeetingFormPort.h"
#include "controls/DialogI.h"
#include "msg/MessageRegistry.h"  // before the ports, which use its handles
#include "ports/UiPorts.h"

class CDIBMenu;
class IEditBox;
class CAboutDialog;
class CParlevoApp;
class RemoteControl;
class wxButton;
class wxStaticText;
class wxSplitterWindow;
class wxNotebook;
class wxMenu;
class IOratel;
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
struct MainCommandState;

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
        // The main window's own controls.
        IDOK_SEND = 1,
        IDC_INPUT = 1013,
        IDC_CREATE_LEAVE = 1021,
        IDC_MUTE = 1023,
        IDC_RECORD = 1024,
        IDC_BROADCAST = 1026,
        IDC_CREATE_MEETING = 1027,
        IDC_HANDUP = 2061,
        IDC_FULLSCREEN = 2062,
        IDC_JOIN_MEETING = 2064,
        IDC_REMOTE = 2067,
        IDC_LECTURE = 2068,
        IDC_NO_VIDEO = 2150,
        IDC_NO_AUDIO = 2152,
    };

    explicit CParlevoDlg(CParlevoApp& app);
    ~CParlevoDlg() override;

    // The initialisation; false (after its box) when there is no sound output: the window then ends its
    // modal run with 1.
    bool OnInitDialog();
    // The controlled exit: leaves the meeting and logs out, drains the send queue for at most a second,
    // stops the connection, saves the configuration, flushes the log, ends the process with exitCode
    // (0 for an exit the user or the desktop session asked for).
    [[noreturn]] void ShutDown(int exitCode = 0);
    plat::ui::Hwnd Handle() const { return handle_; }
    bool LoggedIn() const { return loggedIn_; }
    // Texts of the window from the current language: the long-lived dialogs, the own controls
    // (SetLangText), the menus (SetMenuTexts).
    void RefreshTexts();
    // The language commands (ParlevoDlg_Language.cpp): load the file, tell the tools, relabel, store.
    void OnSelectLanguage(int command);
    void SetLangText();
    void SetMenuTexts();
    // The user menus (UserMenu, AllUserMenu, Zoom, MeetControl, LitileWND, FullScreen), the attachment
    // menu and the transfer menu, by their index in mainmenus::MenuId; null for other indexes.
    wxMenu* MenuResource(int menuId) const;
    // Layout, full screen, floating pages and skins (ParlevoDlg_Layout.cpp).
    void OnRelayout();
    void OnFullScreen();
    bool FullScreen() const { return fullScreen_; }
    void OnFloatPage(int command);
    void OnSelectSkin(int command);

    // MainWindowPort.
    using CDIBDialog::SetTitle;
    void UpdateChairMenus() override;
    void SetTitle(std::string_view utf8) override;
    void EnableMenuItem(int id, bool enable) override;
    void ClickMuteButton() override;
    plat::ui::Hwnd LocalPreviewWindow() override {
        return video_ ? video_->LocalPreviewWindow() : plat::ui::Hwnd{};
    }
    void SetLocalPreviewSize(int, int) override {}
    // Recording and replay (ParlevoDlg_Recording.cpp): the replay's end, the replay dialog, and the
    // replay stopped at shut-down.
    void OnReplayStopped() override;
    void ShowReplayDialog(bool show) override;
    void StopReplay();
    // The requests the create dialog leaves for the core (ParlevoDlg_MeetingDialogs.cpp): read and reset.
    bool TakeEnterAfterCreate() override;
    bool TakeMainPlaceOnEntry() override;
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
    // Enables or greys the Double Screen entry of the Setting menu (only in a meeting).
    void EnableDoubleScreen(bool enable);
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
    // Notes and notices (ParlevoDlg_Notes.cpp): the note window for a user, a received note (its bytes
    // with their prefix), a user's entry, a speak request, a chat request.
    void OpenNoteWindow(uint32_t user);
    void OnNoteReceived(uint32_t sender, const std::string& note);
    void OnUserEntered(uint32_t user);
    void OnSpeakRequest(uint32_t user);
    void OnChatRequest(uint32_t user);
    void ShowNotice(const std::wstring& text, uint32_t stayMs, std::unique_ptr<ITipAction> action,
                    const std::string& okText = {});

    // The buttons' and main menu's commands (ParlevoDlg_MainMenu.cpp): one command of the table, the end of
    // a lecture (button 1026 enabled again, the window restored), the labels that follow the flags.
    void OnMainCommand(int id);
    void OnLectureEnded();
    void RefreshCommandLabels();
    // Leaving the waiting room ends a continuous screen broadcast (its flag, labels and pointer window).
    void EndBroadcastOnLeave();
    // The meeting dialogs (ParlevoDlg_MeetingDialogs.cpp), modal: the plan notice and the options.
    void RunPlanDialog();
    void RunOptionsDialog();

private:
    friend class MainMenuBridge;
    void BindMainCommands();
    MainCommandState CommandState() const;
    // The user-menu commands that open the meeting dialogs, the e-mail dialog, the file offer, the
    // remote tuning and the member page's view.
    void RegisterMeetingDialogs();
    void BuildMenus();
    void BindToolCommands();
    void CreateControls();
    void CreateMeetingCore();
    void LayOut();
    void ChooseLanguage();
    // ParlevoDlg_Layout.cpp: the controls in their places, the anchors, the button column, the right
    // column under the splitter, the tool pages handed to the tab host.
    wxWindow* AddControl(wxWindow* window, const mainlayout::Rect& at, const mainlayout::Anchor& anchor);
    void ApplyAnchors();
    void LayoutButtons();
    void LayoutRightColumn();
    void CreateTabHost();
    // One of the window's own controls by its id (the video windows inside hold ids of their own).
    wxWindow* OwnControl(int id) const;
    wxWindow* MakeLecturePage(IOratel* lecture);
    void BindLayoutCommands();
    void EnterFullScreen();
    void LeaveFullScreen();
    void ApplySkin(int command);
    // ParlevoDlg_Language.cpp: the menus of the main window and the pop-up menus.
    void BindLanguageCommands();
    // ParlevoDlg_Lists.cpp: the (empty) list selector among the controls, its pages once the core
    // exists, the handlers of the core's messages, the texts of the pages.
    wxWindow* CreateListSelector(wxWindow* parent);
    void CreateListPages();
    void BindCoreMessages();
    void RefreshListTexts();
    void ShowMeetingStatus();
    // A control of the window by id (buttons the handlers switch); nothing when there is none.
    void EnableControl(int id, bool enable);
    void CreateRemoteControl();
    void BindNoteMessages();
    std::function<int(uint32_t, const std::string&)> NoteSender();
    // ParlevoDlg_Commands.cpp: timer 1 and the tray icon, once the window runs.
    void StartCommands();
    // WM_SHOWWINDOW with the min_icon setting: shown, the tray icon goes; hidden, it comes with the big icon.
    void OnShowWindow(bool shown);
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
    wxWindow* root_ = nullptr;  // the client area every control sits on
    class CSplitBar* splitBar_ = nullptr;
    wxWindow* tabHostWindow_ = nullptr;
    class UStatusBarCtrl* status_ = nullptr;
    struct Placed {
        wxWindow* window;
        mainlayout::Rect created;
        mainlayout::Anchor anchor;
    };
    std::vector<Placed> placed_;  // controls the anchors move
    int createdWidth_ = 0, createdHeight_ = 0;
    std::vector<std::unique_ptr<wxMenu>> popupMenus_;
    std::vector<wxMenu*> topMenus_;   // System, Action, Setting, Help as built
    std::vector<std::string> skins_;  // the [change_skin] entries, at most 50
    std::unique_ptr<IEditBox> messages_;
    std::unique_ptr<IEditBox> waitingRoom_;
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
    // The commands' state: the input box's text, and flags in place of button labels, so that a language
    // switch cannot lose them.
    std::string input_;
    bool broadcasting_ = false;
    bool screenSending_ = false;
    bool lectureRunning_ = false;
    plat::ui::Hwnd mediaPlayer_;
    // 0 none, 1 enter the meeting just created, 2 enter nothing (read on the parser thread).
    std::atomic<int> enterAfterCreate_{0};
    std::atomic<bool> takeMainPlace_{false};
    std::unique_ptr<MeetingFormPort> forms_;
    std::unique_ptr<struct MainImages> images_;  // the 32 x 32 and 16 x 16 image lists
    wxIcon trayPicture_;
};
