#pragma once
// What the meeting core is built with: makers of the media objects it owns, the windows it reports to,
// and the program's controlled exit. A maker left empty, or one that returns null, leaves the member
// absent; a null window is skipped.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "meeting/CameraCommandExecutor.h"
#include "meeting/UserDirectoryModel.h"
#include "msg/MessageRegistry.h"
#include "ports/AVDest.h"
#include "ports/MediaPorts.h"
#include "ports/Oratel.h"
#include "ports/ParticipantVideoPort.h"
#include "ports/PresentationEvents.h"
#include "ports/UiPorts.h"
#include "protocol/RecordFormat.h"

struct MeetingCoreParts {
    std::function<std::unique_ptr<AudioPlayoutPort>()> makePlayer;
    std::function<std::unique_ptr<JitterBufferPort>()> makeJitterBuffer;
    std::function<std::unique_ptr<AudioCapturePort>(CAVDest& sink, bool vad, bool noiseSuppressor)>
        makeAudioSource;
    std::function<std::unique_ptr<VideoCapturePort>(CAVDest& sink, const VideoSourceSettings& settings)>
        makeVideoSource;
    // With the quality and key-interval factor to start with.
    std::function<std::unique_ptr<FileVideoEncoderPort>(CAVDest& sink, int quality, int keyFactor)>
        makeFileEncoder;
    // The main-place window, opened for the placeholder user with its video channel started and its
    // controls hidden and disabled.
    std::function<std::unique_ptr<ParticipantVideoPort>()> makeMainVideo;
    std::function<std::unique_ptr<ScreenBroadcastViewPort>()> makeScreenView;
    std::function<std::unique_ptr<ScreenCapturePort>(CAVDest& sink)> makeScreenSource;
    // The user directory's refresh timer; empty: the process's timer thread.
    std::function<std::unique_ptr<RefreshTimer>()> makeRefreshTimer;

    // Message targets: the main window, the login dialog and the meeting user page.
    plat::ui::Hwnd mainWindow;
    plat::ui::Hwnd loginDialog;
    plat::ui::Hwnd userPage;
    // The hand pointer window, moved by received screen pointers (WM_POINTERPOS).
    plat::ui::Hwnd handWindow;
    // The lecture server (not owned; may be null).
    IOratel* lecture = nullptr;
    // The camera object and the settings dialog's state for carrying out camera commands; with an empty
    // protocolName the core takes the configuration's "decoder_protocol" (see ApplySettings).
    CameraCommandExecutor::Links camera;
    // Not owned; each may be null.
    MainWindowPort* mainDialog = nullptr;
    IEdit* infoView = nullptr;
    LoginInputPort* login = nullptr;
    FilePacketPort* fileTransfer = nullptr;
    // The program's controlled exit with an exit code; run on the UI thread. Ends the process in the
    // program (shutting the skin down first); tests install a fake.
    std::function<void(int exitCode)> exitProgram;
    // Where record times come from.
    UnixSecondsSource now = UnixSecondsNow;
    // Waits between the UDP hellos after an entry.
    std::function<void(uint32_t ms)> pause = [](uint32_t ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
};
