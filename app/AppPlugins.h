#pragma once
// The places where parts built elsewhere plug into the program: the sound output, the tool libraries,
// the video windows, the tool tab host, the screen-sharing server and the long-lived dialogs of later
// work. Each part registers a maker before the application starts; a slot whose maker is empty (or
// answers null) stays empty, the start-up step that needs it is skipped, and its commands do nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "msg/MessageRegistry.h"  // before the ports, which use its handles
#include "msg/MessageRegistry.h"
#include "ports/MediaPorts.h"
#include "ports/ParticipantVideoPort.h"
#include "ports/UiPorts.h"

class wxWindow;
class CMeetingCore;
class CMeetingState;
class ToolBinding;
class PPTShare;
class ClientConfig;
class scrServer;
struct MeetingCoreParts;

// The sound output the program opens at start: 11,025 Hz, 16 bits, mono.
class ISoundOutput {
public:
    virtual ~ISoundOutput() = default;
    // What Init answers when the machine has no sound output at all.
    static constexpr int kNoDevice = -2;
    // With the main window and a cooperative level (2: priority); negative on failure.
    virtual int Init(plat::ui::Hwnd window, int cooperativeLevel) = 0;
    // Negative on failure.
    virtual int SetPrimaryFormat(int channels, int sampleRate, int bitsPerSample) = 0;
    // The playout the meeting core owns, over this output.
    virtual std::unique_ptr<AudioPlayoutPort> MakePlayer() = 0;
};

// The tool libraries (whiteboard, co-browsing, document sharing, polling, lecture) with their send
// callbacks, the presentation host and the download folder.
class IToolLibraries {
public:
    virtual ~IToolLibraries() = default;
    // Creates the tools in their order and gives them their send callbacks.
    virtual void CreateTools(wxWindow* mainWindow, CMeetingCore& core) = 0;
    // Creates the presentation host and registers it as the document-sharing listener.
    virtual void CreatePresentationHost(wxWindow* mainWindow) = 0;
    // The download folder for document sharing.
    virtual void SetDownloadFolder(const std::string& path) = 0;
    // Shut-down: destroys the tools in their order.
    virtual void Destroy() = 0;
    // The tools' hand-offs and commands (null when none were bound).
    virtual ToolBinding* Binding() { return nullptr; }
    // The presentation client's window: kept out of sight (10 x 10 at -1000, -1000) and shown, so that
    // it exists for the presentation library without being seen.
    virtual void HidePresentationWindow() {}
    // The presentation client's language file (nothing without one).
    virtual void SetPresentationLanguage(const std::string& /*file*/) {}
    // The presentation host (null when there is none).
    virtual PPTShare* PresentationHost() { return nullptr; }
};

// The video windows: the local-video tab of the main window and the main video dialog.
class IVideoWindows {
public:
    virtual ~IVideoWindows() = default;
    // The local-video tab (id 230) with its local video window, inside parent.
    virtual wxWindow* CreateLocalVideoTab(wxWindow* parent) = 0;
    // The main-place window the core opens.
    virtual std::unique_ptr<ParticipantVideoPort> MakeMainVideo() = 0;
    virtual void CreateMainVideoDialog(wxWindow* mainWindow) = 0;
    virtual void DestroyMainVideoDialog() = 0;
    // Opens the participant's video window on the speaker page (the meeting user page asks, live or in
    // a replay); nothing when it has one.
    virtual void OpenParticipantVideo(uint32_t /*user*/, const std::string& /*name*/, int /*codePage*/) {}
    // Told whenever a participant's video window closes (the meeting user page counts them).
    virtual void SetWindowClosed(std::function<void()> /*closed*/) {}
    // The main place's window shows this name (bytes in the code page; empty: none).
    virtual void SetMainVideoName(const std::string& /*name*/, int /*codePage*/) {}
    // The local preview's message target (the camera's preview goes there); none without one.
    virtual plat::ui::Hwnd LocalPreviewWindow() { return {}; }
    // Labels the local-video tab's pages again from the current language ([others] "LocalVideo",
    // "MainSpeaker").
    virtual void RefreshTexts() {}
    // Moves the main-place window onto the speaker page (out of the local-video tab when it is a page
    // there), sized to the largest 4:3 rectangle at the page's top left; false when there is none.
    virtual bool PutMainPlaceOn(wxWindow* /*speakerPage*/) { return false; }
    // The main-place video window, when it exists.
    virtual wxWindow* MainPlace() { return nullptr; }
    // Full screen over the main video dialog: false (nothing changed) when no picture is recent enough.
    virtual bool EnterFullScreen(CMeetingState& /*state*/, bool /*cameraAvailable*/) { return false; }
    virtual void LeaveFullScreen() {}
    // Whether the main window is in full-screen mode, and how the full-screen dialog leaves it.
    virtual void SetFullScreenLinks(std::function<bool()> /*isOn*/, std::function<void()> /*leave*/) {}
};

// The tool tab host (id 232).
class ITabHost {
public:
    virtual ~ITabHost() = default;
    virtual wxWindow* Create(wxWindow* parent) = 0;
    virtual void ActivateFirstPage() = 0;
    virtual void DropPages() = 0;
    // The page a floor command names (6002, 6003, 6005, 6006, 6007, 6012) comes to the front; any
    // other code changes nothing.
    virtual void ActivatePageOfFloorCode(uint32_t /*code*/) {}
    // The meeting was left: the floating whiteboard, co-browsing and document-sharing pages dock back
    // into the host; a floating lecture page stays floating.
    virtual void DockFloatingPages() {}
};

// The screen-sharing server (only in the first copy of the program).
class IScreenShareServer {
public:
    virtual ~IScreenShareServer() = default;
    virtual void SetDesktopName(const char* name) = 0;
    // The server that relayed viewers are handed to (null when there is none to hand them to).
    virtual scrServer* Server() { return nullptr; }
};

// A long-lived dialog of later work: built at start without a window, its window made by the main
// window's initialisation, hidden.
class IAppDialog {
public:
    virtual ~IAppDialog() = default;
    virtual void CreateWindow(wxWindow* mainWindow) = 0;
    // Relabels the window from the current language file.
    virtual void SetLangText() {}
    // The folder a dialog's library keeps its configuration in (the camera control setting's).
    virtual void SetConfigFolder(const std::string& /*folder*/) {}
};

struct AppPlugins {
    std::function<std::unique_ptr<ISoundOutput>()> soundOutput;
    // Puts the media engines' makers (jitter buffers, audio and video sources) into the core's parts.
    std::function<void(MeetingCoreParts& parts, ClientConfig& config)> mediaEngine;
    std::function<std::unique_ptr<IToolLibraries>()> tools;
    std::function<std::unique_ptr<IVideoWindows>()> videoWindows;
    std::function<std::unique_ptr<ITabHost>()> tabHost;
    std::function<std::unique_ptr<IScreenShareServer>()> screenShareServer;
    // The long-lived dialogs, in the order the application constructs them.
    std::function<std::unique_ptr<IAppDialog>()> audioForm, bandwidthTest, fileTransfer, mail, recordPlayer,
        fileSource, cameraSetting, fluxDialog;
    // The audio/video settings dialog run modally at start; answers when done.
    std::function<void(wxWindow* mainWindow)> runAvWizard;
    // The user-menu commands served by parts built elsewhere: remote tuning of a member's camera, and
    // the change of a meeting's settings; an empty slot leaves its command without effect.
    std::function<void(wxWindow* mainWindow, uint32_t user)> remoteTune;
    std::function<void(wxWindow* mainWindow, uint32_t meeting)> changeMeeting;
};

// The process-wide plug-in table; filled before the application object starts.
AppPlugins& Plugins();
