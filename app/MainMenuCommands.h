#pragma once
// The commands of the main window's buttons and main menu as a plain model: what the window knows when a
// command arrives, the operations each command asks for, and which controls are enabled.
#include <cstdint>
#include <string>

#include "base/LangText.h"
#include "meeting/MeetingGlobals.h"

// Command ids of the main window's buttons and main menu.
enum MainCommandId : int {
    kCmdSend = 1,
    kCmdInputChanged = 1013,
    kCmdCreateLeave = 1021,
    kCmdCreateButton = 1027,
    kCmdCreateMenu = 141,
    kCmdMute = 1023,
    kCmdLecture = 1026,
    kCmdHandUp = 2061,
    kCmdJoinMeeting = 2064,
    kCmdScreenSendLecture = 2068,
    kCmdScreenSend = 2170,
    kCmdPauseVideo = 2150,
    kCmdPauseAudio = 2152,
    kCmdLeave = 2173,
    kCmdLogin = 139,
    kCmdOffline = 140,
    kCmdLoginRequest = 1019,
    kCmdExit = 142,
    kCmdNothing = 143,
    kCmdHelp = 144,
    kCmdAbout = 145,
    kCmdVideoQuality = 147,
    kCmdPlan = 164,
    kCmdHistory = 165,
    kCmdSendFileDialog = 32836,
    kCmdFlux = 32771,
    kCmdPlayMedia = 32855,
    kCmdPoll = 32857,
    kCmdAvWizard = 32777,
    kCmdAudioForm = 186,
    kCmdCameraProperties = 198,
    kCmdWatchCom = 32856,
    kCmdOptions = 32858,
    kCmdScreenBroadcast = 32779,
    kCmdFtp = 212,
};

// What the main window knows when a command arrives.
struct MainCommandState {
    bool loggedIn = false;
    bool inMeeting = false;
    uint32_t ownUser = 0;
    uint32_t meetingId = 0;
    uint32_t mainUser = 0;        // the meeting's main user id
    std::string input;            // the text of the input box (1013)
    bool muted = false;           // the sound-muted flag
    bool broadcasting = false;    // a continuous screen broadcast runs (32779)
    bool screenSending = false;   // the screen-send lecture runs (2068, 2170)
    bool lectureRunning = false;  // the lecture started by 1026 has not ended
    bool videoPaused = false;     // check box 2150 is ticked (as the box reads when its command comes)
    bool audioPaused = false;     // check box 2152 is ticked
};

// The windows and programs the commands open.
enum class MainView {
    kHelp,
    kAbout,
    kVideoQuality,
    kPlan,
    kNotesFile,
    kFileTransfer,
    kFlux,
    kMediaPlayer,
    kPoll,
    kAvWizard,
    kAudioForm,
    kWatchCom,
    kOptions,
    kFtp,
    kCapScreen,
};

// The questions and notes the commands show.
enum class MainBox {
    kLeaveMeeting,      // Yes / No
    kGoOffline,         // Yes / No
    kContinuousShare,   // Yes / No / Cancel
    kOnlyInMeeting,     // OK
    kCameraPropsError,  // OK
};
enum class MainAnswer { kYes, kNo, kCancel };

// The operations the commands ask of the program. The main window carries them out; tests record them.
class MainCommandActions {
public:
    virtual ~MainCommandActions() = default;
    virtual MainAnswer Ask(MainBox box) = 0;
    virtual void Open(MainView view) = 0;
    // The typed text sent to the meeting as "own name:text"; then the box is emptied, Send disabled.
    virtual void SendTyped(const std::string& text) = 0;
    virtual void EnableSend(bool enable) = 0;
    virtual void LeaveMeeting(uint32_t meeting, uint32_t own) = 0;
    // The meeting-left handling outside a meeting: the meeting controls are reset.
    virtual void ResetMeetingControls() = 0;
    virtual void SetMuted(bool muted) = 0;
    // Minimises the main window, disables 1026 and begins the lecture.
    virtual void BeginLecture() = 0;
    // The own name followed by [others] "RequestSpeak" as a meeting text.
    virtual void SendSpeakText() = 0;
    virtual void RequestSpeak(uint32_t meeting, uint32_t own, uint32_t mainUser) = 0;
    virtual void EnterSelectedMeeting() = 0;
    // The screen source stops; 2170 reads its own name again; the pointer window hides.
    virtual void StopScreenSend() = 0;
    // The pointer window shows out of sight (the screen-send lecture then runs CCapScreen).
    virtual void ShowPointerWindow() = 0;
    // Continuous broadcast: stops it (camera back on, pointer hidden, the flag cleared, 1026 reads its own
    // name again) or starts it (the flag set, 1026 reads "StopShareScreen", main window minimised).
    virtual void StopBroadcast() = 0;
    virtual void StartContinuousBroadcast() = 0;
    // The meeting text [caps_screen] "ScreenBroadcastStopped".
    virtual void SendBroadcastStoppedText() = 0;
    // Floor command 6009.
    virtual void AnnounceBroadcast() = 0;
    virtual void PauseVideo(bool paused) = 0;
    virtual void PauseAudio(bool paused) = 0;
    // The login dialog, modally; true when the user is logged in afterwards.
    virtual bool RunLogin() = 0;
    virtual void RequestMeetingList(uint32_t own) = 0;
    // Media stop requests for own audio (3) and then own video (2), then logout (2005).
    virtual void StopOwnMedia(uint32_t kind) = 0;
    virtual void Logout() = 0;
    virtual void SaveConfig() = 0;
    virtual void SetMediaMode(int mode) = 0;
    virtual void ShutDown() = 0;
    // Non-zero when the camera offers no property pages.
    virtual int ShowCameraProperties() = 0;
};

// Carries out one command; false for an id that is not a command of this table.
bool RunMainCommand(int id, const MainCommandState& state, MainCommandActions& actions);

// Leaving a meeting ends a continuous broadcast that still runs, without the stop text.
void EndBroadcastOnLeave(const MainCommandState& state, MainCommandActions& actions);

// Whether a control of the table is enabled in this state (true for every control the table does not
// govern).
bool MainCommandEnabled(int id, const MainCommandState& state);

// The text of a button whose label follows the commands' state: Create/Leave (1021), Mute (1023), the
// screen broadcast (1026) and the screen send (2170). Each button reads its own name while its action is
// idle and its stop text while it runs, in every language. Null key (empty section) for other ids.
LangKey MainCommandLabel(int id, const MainCommandState& state);

// Media kinds of the stop requests of going offline.
inline constexpr uint32_t kOwnAudioKind = 3;
inline constexpr uint32_t kOwnVideoKind = 2;
