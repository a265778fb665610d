// The meeting core: construction, information lines, the camera, the recording host and the way GUI work
// reaches the UI thread.
#include "meeting/MeetingCore.h"

#include <cstring>
#include <utility>

#include "base/AppLogger.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "meeting/MeetingGlobals.h"
#include "msg/MessageBox.h"
#include "msg/MessageLoop.h"
#include "protocol/CoreMessages.h"
#include "protocol/WireFields.h"
#include "sys/UserLanguage.h"

namespace {

// An empty maker yields a null pointer, so a part that was not supplied is simply absent and its
// users test the pointer first.
template <class T, class Maker, class... A>
std::unique_ptr<T> MakePart(const Maker& maker, A&&... args) {
    return maker ? maker(std::forward<A>(args)...) : nullptr;
}

}  // namespace

// Members initialise in the order the class declares them: parts_ takes over the argument before
// parts_.now is read, and recorder_ and state_ exist before recording_ binds to them. The body
// must use parts_, since the argument has been moved from.
CMeetingCore::CMeetingCore(ClientConfig& config, MeetingCoreParts parts, uint32_t serverAddress,
                           plat::Clock* clock)
    : CMeetingClient(serverAddress, static_cast<uint16_t>(config.tcp_port),
                     static_cast<uint16_t>(config.udp_port), clock),
      config_(config),
      parts_(std::move(parts)),
      videoSentBytes_(5, clock ? *clock : plat::SteadyClock::Instance()),
      videoSentFrames_(60, clock ? *clock : plat::SteadyClock::Instance()),
      mainVideoBytes_(5, clock ? *clock : plat::SteadyClock::Instance()),
      mainVideoFrames_(60, clock ? *clock : plat::SteadyClock::Instance()),
      recorder_(parts_.now),
      state_(parts_.now),
      recording_(recorder_, state_, *this) {
    AttachListModels();
    // Works on a copy, because ApplySettings reads parts_.camera.protocolName again on later
    // calls. It also needs camera_ to exist, so the executor is built before it runs.
    CameraCommandExecutor::Links cameraLinks = parts_.camera;
    if (!cameraLinks.clock) cameraLinks.clock = clock;
    camera_ = std::make_unique<CameraCommandExecutor>(std::move(cameraLinks));
    ApplySettings();
    state_.SetMainWindow(parts_.mainWindow);
    state_.SetRecorder(&recorder_);
    fileEncoder_ = MakePart<FileVideoEncoderPort>(parts_.makeFileEncoder, *this, 12, 2);
    if (fileEncoder_) {
        fileEncoder_->SetQuality(config_.media_quality);
        fileEncoder_->SetFrameRate(config_.media_framerate);
    }
    mainAudio_ = MakePart<JitterBufferPort>(parts_.makeJitterBuffer);
    ownVoice_ = MakePart<JitterBufferPort>(parts_.makeJitterBuffer);
    player_ = MakePart<AudioPlayoutPort>(parts_.makePlayer);
    // Settled before the camera is created, because CreateVideoCapture refuses to start without
    // sound output.
    state_.soundOutputOk = player_ && player_->IsOk();
    audioSource_ = MakePart<AudioCapturePort>(parts_.makeAudioSource, *this, config_.vad != 0,
                                              config_.noise_suppressor != 0);
    if (!audioSource_ || !audioSource_->IsCreated()) {
        AppLogger::Instance().Printf("CAudioSource Create Fault.");
        state_.audioCaptureOk = false;
    } else {
        state_.audioCaptureOk = true;
    }
    mainVideo_ = MakePart<ParticipantVideoPort>(parts_.makeMainVideo);
    CreateVideoCapture(config_.cap_width, config_.cap_height);
    screenView_ = MakePart<ScreenBroadcastViewPort>(parts_.makeScreenView);
    screenSource_ = MakePart<ScreenCapturePort>(parts_.makeScreenSource, *this);
    // Hooked once the jitter buffers and the main video exist, as the player's observer calls
    // MixForPlayout on this object.
    HookMixer(&liveMixer_);
    if (videoSource_ && config_.addsystime == 1) videoSource_->SetTimeOverlay(true);
}

// Both the login and the meeting channel feed the same members_ model, so the user list has one
// source whichever channel reports a change.
void CMeetingCore::AttachListModels() {
    ClientLoginDealer::AttachAllUserList(&directory_);
    AttachMeetingList(&meetings_);
    ClientLoginDealer::AttachUserList(&members_);
    ClientMeetingDealer::AttachUserList(&members_);
    members_.SetUserPage(parts_.userPage);
    members_.SetMainWindow(parts_.mainWindow);
}

CMeetingCore::~CMeetingCore() {
    // Nothing calls in from the protocol layer after this; then what was handed to the UI thread runs
    // while the objects it uses still exist.
    Shutdown();
    // The player must let go of liveMixer_ before the members it reaches through the core are
    // destroyed.
    HookMixer(nullptr);
    // From another thread this waits for what was queued; on the UI thread it runs at once, so what is
    // still queued there finds the core gone when it runs and is skipped.
    plat::ui::RunOnUiThread([] {}, true);
    // Queued tasks share ownership of this flag, so they can still read it after the core's memory
    // is gone.
    alive_->store(false);
    // The source delivers into this object, so it is stopped while the object is still whole.
    DestroyVideoCapture();
}

// The two switches read their settings differently: udp_sound is on for any nonzero value,
// auto_fixsrc only for exactly 1. A value of 2 in both turns UDP sound on and leaves taking the
// main place off.
void CMeetingCore::ApplySettings() {
    udpSound_ = config_.udp_sound != 0;
    autoFixSource_ = config_.auto_fixsrc == 1;
    retryCount_ = config_.retry_time;
    // A protocol given with the parts stays; else the configured one.
    camera_->SetProtocolName(parts_.camera.protocolName.empty() ? config_.decoder_protocol
                                                                : parts_.camera.protocolName);
}

void CMeetingCore::SetRunning(bool running) {
    running_ = running;
    // The exchange reads and clears the flag in one step, so one waiting entry completes once even
    // if this is called again. running_ is stored first, so CompleteEntry finds the core running.
    if (running && entryPending_.exchange(false)) CompleteEntry();
}

// Opens the camera in the configured format, then once more in I420 if that fails. Success also
// needs sound output; without it the result is -1 and cameraOk stays false, though videoSource_
// may still hold a source that was not started. A non-null videoSource_ therefore does not mean a
// working camera.
int CMeetingCore::CreateVideoCapture(int width, int height) {
    if (parts_.mainDialog) parts_.mainDialog->SetLocalPreviewSize(width, height);
    VideoSourceSettings settings{
        config_.cap_device, width, height, config_.video_quality, config_.framerate, config_.keyrate,
        config_.cap_format};
    // One source at a time holds the device: the old one goes before the new one opens.
    DestroyVideoCapture();
    videoSource_ = MakePart<VideoCapturePort>(parts_.makeVideoSource, *this, settings);
    if (videoSource_ && !videoSource_->IsOpen()) {
        // Stored in the configuration as well, so the next call starts with I420 instead of
        // failing first.
        config_.cap_format = kCaptureFormatI420;
        settings.format = kCaptureFormatI420;
        // Released before the second maker call; plain assignment would build the new source while
        // the old one still existed.
        videoSource_.reset();
        videoSource_ = MakePart<VideoCapturePort>(parts_.makeVideoSource, *this, settings);
    }
    if (videoSource_ && videoSource_->IsOpen() && state_.HasSoundOutput()) {
        if (parts_.mainDialog) parts_.mainDialog->EnableMenuItem(kMenuCamera, true);
        state_.cameraOk = true;
        videoSource_->SetPreviewWindow(parts_.mainDialog ? parts_.mainDialog->LocalPreviewWindow()
                                                         : plat::ui::Hwnd{});
        videoSource_->StartCapture();
        return 0;
    }
    state_.cameraOk = false;
    return -1;
}

// Can be called with no camera present, and repeatedly; CreateVideoCapture relies on that for its
// first run.
void CMeetingCore::DestroyVideoCapture() {
    if (videoSource_) videoSource_->Stop();
    videoSource_.reset();
    state_.cameraOk = false;
}

// --- Information lines ---

void CMeetingCore::AppendInfoText(std::string_view text) {
    // The record keeps the text in the system code page while the view gets the UTF-8 original;
    // PlayInfoText converts back on replay.
    if (state_.GetMeetingId() != 0)
        recorder_.WriteText(FromUtf8(text, CodePageInfo::Instance().SystemCodePage()));
    ShowInfoLine(std::string(text));
}

void CMeetingCore::AppendInfoTextW(std::wstring_view text) {
    if (state_.GetMeetingId() != 0) recorder_.WriteTextW(text);
    ShowInfoLineW(std::wstring(text));
}

void CMeetingCore::ShowInfoLine(std::string text) {
    if (!parts_.infoView) return;
    CallView(&MeetingCoreParts::infoView, [text = std::move(text)](IEdit& view) {
        // The whole view is emptied, not just its oldest line: at 400 lines the new one is still
        // appended, at 401 it becomes the first line of a cleared view.
        if (view.GetLineCount() > kMaxInfoLines) view.Clear();
        view.AddLine(text);
    });
}

void CMeetingCore::ShowInfoLineW(std::wstring text) {
    if (!parts_.infoView) return;
    CallView(&MeetingCoreParts::infoView, [text = std::move(text)](IEdit& view) {
        if (view.GetLineCount() > kMaxInfoLines) view.Clear();
        view.AddLineW(text);
    });
}

// The longest text is 31955 bytes, as the terminating zero counts towards the limit. The record is
// two 32-bit little-endian fields, language and size, then the text and its zero. For "hello" the
// size field is 6 and the record 14 bytes; the zero comes from the vector's initial fill.
int CMeetingCore::SendText(int length, const char* text) {
    if (length < 1 || !text || static_cast<size_t>(length) + 1 > kMaxMeetingText) return -1;
    std::vector<uint8_t> record(8 + static_cast<size_t>(length) + 1, 0);
    // The language identifier tells receivers the code page of the bytes: it must name the system's.
    PutLE32(record.data(), CodePageInfo::Instance().TextLanguageId());
    PutLE32(record.data() + 4, static_cast<uint32_t>(length) + 1);
    std::memcpy(record.data() + 8, text, static_cast<size_t>(length));
    return SendMeetingData(1, state_.GetOwnUserId(), state_.GetMeetingId(),
                           static_cast<uint32_t>(record.size()), record.data());
}

// Text that is empty or too long after conversion is dropped by SendText, and the caller is not
// told.
void CMeetingCore::SendTextUtf8(std::string_view text) {
    const std::string bytes = FromUtf8(text, CodePageInfo::Instance().SystemCodePage());
    SendText(static_cast<int>(bytes.size()), bytes.data());
}

// --- Reaching the UI thread ---

void CMeetingCore::RunOnUi(std::function<void()> fn) {
    // Shared so that the function is still here to run below if queueing fails; moving it into the
    // queued lambda would lose it.
    auto task = std::make_shared<std::function<void()>>(std::move(fn));
    if (!plat::ui::RunOnUiThread(
            [task, alive = alive_] {
                // Tests the captured flag rather than a member, because the core itself may no
                // longer exist at this point.
                if (alive->load()) (*task)();
            },
            false))
        (*task)();
}

// Only the pointer key is kept until the box appears, so it must outlive the call, as a string
// literal does. The owner window is chosen now, not when the box is shown.
void CMeetingCore::ShowBoxThen(const char* key, std::function<void()> then) {
    // Before a login the box belongs to the login dialog, afterwards to the main window.
    const plat::ui::Hwnd owner = state_.loggedIn ? parts_.mainWindow : parts_.loginDialog;
    RunOnUi([key, owner, then = std::move(then)] {
        LangMessageBox(key, plat::ui::MB_OK | plat::ui::MB_ICONERROR, owner);
        if (then) then();
    });
}

void CMeetingCore::Post(plat::ui::Hwnd target, uint32_t msg, plat::ui::WPARAM wParam,
                        plat::ui::LPARAM lParam) {
    plat::ui::PostMessage(target, msg, wParam, lParam);
}

void CMeetingCore::SendFromUi(plat::ui::Hwnd target, uint32_t msg, plat::ui::WPARAM wParam) {
    // The target handles the message on the UI thread before the queued task ends; the caller gets
    // no result.
    RunOnUi([target, msg, wParam] { plat::ui::SendMessage(target, msg, wParam, 0); });
}

// --- Recording host ---

void CMeetingCore::GetMeetingUsers(std::vector<RecordedUser>& out) {
    members_.GetUsers(out);
}

void CMeetingCore::PlayInfoText(std::string_view text) {
    // Goes to the view alone; AppendInfoText would write the replayed line into a record again.
    ShowInfoLine(ToUtf8(text, CodePageInfo::Instance().SystemCodePage()));
}

void CMeetingCore::PlayInfoTextW(std::wstring_view text) {
    ShowInfoLineW(std::wstring(text));
}

void CMeetingCore::PlayMainVideo(const uint8_t* data, size_t length) {
    // The length check keeps the cast from cutting off high bits: 4294967296 would otherwise
    // arrive as 0.
    if (mainVideo_ && length <= UINT32_MAX) mainVideo_->OnVideoPacket(data, static_cast<uint32_t>(length));
}

void CMeetingCore::PlayToolData(uint32_t type, const uint8_t* data, size_t length) {
    // Calls the handler directly, past RouteMeetingData where recording takes place. The packet
    // carries sender 0 and counts as neither own nor main-place data.
    if (length > UINT32_MAX) return;
    // The same hand-offs as received tool data.
    ReceiveToolData(MeetingData{0, type, data, static_cast<uint32_t>(length), false, false});
}

void CMeetingCore::RunReplayStopped() {
    if (!parts_.mainDialog) return;
    // The record player closes its file on the playout thread too; the main window is reached on its own.
    if (plat::ui::IsUiThread())
        parts_.mainDialog->OnReplayStopped();
    else
        CallView(&MeetingCoreParts::mainDialog, [](MainWindowPort& dialog) { dialog.OnReplayStopped(); });
}

void CMeetingCore::RecordingFailed(int error) {
    AppLogger::Instance().Printf("Recording stopped: the record file could not be written (errno %d).",
                                 error);
    ShowBoxThen("ErrRecordWrite");
}
