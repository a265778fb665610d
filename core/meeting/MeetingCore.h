#pragma once
// CMeetingCore: the one object that turns the conference protocol into the program's behaviour. It keeps
// the login and meeting state, records the meeting, owns the media objects, and tells the user interface
// through the window messages of CoreMessages.h and through information lines. GUI work that arises on
// the protocol layer's threads is handed to the UI thread; they never wait for it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/RateMeter.h"
#include "meeting/ClientConfig.h"
#include "meeting/FloorHolders.h"
#include "meeting/MeetingCoreParts.h"
#include "meeting/MeetingListModel.h"
#include "meeting/MeetingRecorder.h"
#include "meeting/MeetingState.h"
#include "meeting/MeetingUserListModel.h"
#include "meeting/RecordingControl.h"
#include "meeting/RemoteTune.h"
#include "meeting/UserDirectoryModel.h"
#include "ports/AVDest.h"
#include "protocol/MeetingClient.h"

class CMeetingCore : public CMeetingClient, public CAVDest, private RecordingHost {
public:
    static constexpr int kMaxInfoLines = 400;
    static constexpr uint32_t kMenuCamera = 143;
    static constexpr uint32_t kCaptureFormatI420 = 'I' | ('4' << 8) | ('2' << 16) | (uint32_t{'0'} << 24);
    static constexpr uint32_t kMainPlaceKind = 8;  // the kind of request 1046 when taking the main place
    static constexpr int kUdpHelloCount = 7;
    static constexpr int kUdpHelloSpacingMs = 10;
    static constexpr uint32_t kRemoteTuneSize = 96;
    static constexpr size_t kMaxMeetingText = 31956;  // the text with its terminating zero

    // Builds the protocol layer on the configured ports (serverAddress in network order; the login
    // dialog sets the server later), then the parts in their fixed order.
    CMeetingCore(ClientConfig& config, MeetingCoreParts parts, uint32_t serverAddress = 0,
                 plat::Clock* clock = nullptr);
    ~CMeetingCore() override;

    // Set once the main window is ready and the login dialog has closed; cleared at shut-down. An own
    // meeting entry that arrived before completes when it is set.
    void SetRunning(bool running);
    bool IsRunning() const override { return running_.load(); }

    // Copies the settings that the core's own threads read: whether sound goes out by UDP, whether the
    // main place is taken on entry, the reconnect attempts, the camera protocol. ClientConfig is written on
    // the UI thread only; the UI thread calls this after it changed the settings (the constructor takes them
    // first).
    void ApplySettings();

    CMeetingState& MeetingState() { return state_; }
    FloorHolders& Floor() { return floorHolders_; }
    MeetingRecorder& Recorder() { return recorder_; }
    // The presentation client, once one exists (not owned; null to detach).
    void SetPresentationEvents(ICPresentationEvents* events) { presentation_ = events; }
    // The lecture server, set once by the main window's initialisation before the first login.
    void SetLecture(IOratel* lecture) { parts_.lecture = lecture; }
    // The core's list models: the user directory, the meeting list and the meeting user list, filled from
    // the channels; the list controls are views over them.
    UserDirectoryModel& Directory() { return directory_; }
    MeetingListModel& Meetings() { return meetings_; }
    MeetingUserListModel& Members() { return members_; }
    // Captured audio is played back locally instead of being sent.
    void SetLocalLoop(bool on) { localLoop_ = on; }
    bool IsVideoSending() const { return videoSending_.load(); }
    bool IsAudioSending() const { return audioSending_.load(); }
    uint32_t ChairmanId() const { return chairmanId_.load(); }
    uint32_t SecretaryId() const { return secretaryId_.load(); }

    // One line for the main window's message view (UTF-8 or wide), recorded while in a meeting.
    void AppendInfoText(std::string_view text);
    void AppendInfoTextW(std::wstring_view text);
    // A meeting text (bytes in the system code page) to the meeting; -1 when not sent.
    int SendText(int length, const char* text);

    // (Re)creates the camera with the configured device and settings at this size; 0 when it opened.
    int CreateVideoCapture(int width, int height);
    void DestroyVideoCapture();

    int StartRecording(const char* path) { return recording_.StartRecording(path); }
    int StopRecording() { return recording_.StopRecording(); }
    void NotifyRecordStopped() { recording_.NotifyRecordStopped(); }
    void PlayRecord(uint32_t type, const uint8_t* data, size_t length, uint32_t subType) {
        recording_.PlayRecord(type, data, length, subType);
    }

    // The media sink (MeetingCore_Media.cpp): audio goes out by UDP or TCP in a meeting (0; outside one
    // the capture is stopped), or to the loudspeaker in the local loop; video and screen chunks go out in a
    // meeting (the send result, else -1).
    int OnAudioData(const char* data, unsigned length) override;
    int OnVideoData(const char* data, unsigned length) override;
    int OnScreenData(const char* data, unsigned length) override;

    // The login half (MeetingCore_Login.cpp).
    void OnUserMessage(uint32_t sender, const uint8_t* data, uint32_t length) override;
    void OnReconnectingUI(int attempt) override;
    void OnSpareEvent() override {}
    void OnDisconnected() override;
    void OnLoggedOut() override;
    void OnLoginResultUI(bool ok, uint32_t reason) override;
    void OnLoginTimeout() override;
    void OnConnectFailed() override;
    void OnScreenViewRequestUI(uint32_t user) override;
    void OnScreenViewRefusedUI(uint32_t user) override;
    void OnScreenViewStartUI(uint32_t sharer, uint32_t viewer) override;
    void On2026UI(const std::string&) override {}
    void On2027UI(const std::string&) override {}

    // The meeting half (MeetingCore_Meeting.cpp).
    void OnEnterMeeting(uint32_t user, uint32_t meeting, bool ok) override;
    void OnLeaveMeeting(uint32_t user, uint32_t meeting, bool ok) override;
    void OnCreateMeeting(uint32_t creator, uint32_t meetingOrZero) override;
    void OnSetMainPlace(uint32_t user) override;
    void On1066UI(uint32_t user, uint32_t meeting, uint32_t count, const uint32_t* ids) override;
    void OnSpeakRequestUI(uint32_t user) override;
    void OnMediaControl(uint32_t user, uint32_t meeting, uint32_t target, uint32_t kind, bool on) override;
    void OnMediaStartRequest(uint32_t user, uint32_t meeting, uint32_t kind) override;
    void OnMediaStopRequest(uint32_t user, uint32_t meeting, uint32_t kind) override;
    void OnPrivateData(uint32_t user, uint32_t meeting, uint32_t subCode, const uint8_t* data,
                       uint32_t length) override;
    void OnSetAdministrator(uint32_t user, uint32_t meeting, uint32_t target, uint32_t value,
                            bool ok) override;

    // Meeting data routing (MeetingCore_Routing.cpp): code 100 / UDP 100 and code 101 / UDP 101.
    int OnMeetingData(uint32_t sender, uint32_t meeting, uint32_t subType, const uint8_t* data,
                      uint32_t length) override;
    int OnMainPlaceData(uint32_t sender, uint32_t meeting, uint32_t subType, const uint8_t* data,
                        uint32_t length) override;
    // A floor command record (sub-type 8), sent only while logged in, in a meeting and when the own user
    // holds the main place, chairs the meeting or is its secretary. Always 0.
    int SendFloorCommand(const void* record, int length);
    int ShowCoBrowsingPage() { return SendPageCommand(kFloorCoBrowsing); }
    int ShowWhiteboardPage() { return SendPageCommand(kFloorWhiteboard); }
    int ShowSpeakersPage() { return SendPageCommand(kFloorSpeakers); }
    int ShowDocSharePage() { return SendPageCommand(kFloorDocShare); }
    int ShowFourthPage() { return SendPageCommand(kFloorFourthPage); }
    int SendScreenBroadcastStarted();
    // Floor command 6008 with the own user id: a continuous screen broadcast has ended.
    int SendScreenBroadcastEnded();
    // A camera command record (sub-type 10), only while logged in, in a meeting and holding the main
    // place. Always 0.
    int SendCameraCommand(const void* record, int length);
    // A screen pointer position (sub-type 20): the send result, -1 when not logged in or in no meeting.
    int SendScreenPointer(const void* data, int length);
    // A note to one user over the login channel, then appended to "NoteInfo.txt". 0 when sent; -1 when
    // not sent, kNoteTooLong when the note does not fit one relayed message.
    int SendNote(uint32_t user, const char* text, int length);
    static constexpr int kNoteTooLong = -2;
    static constexpr int kNotePrefix = 4;
    // Carries out one camera command on the own camera. Always 0.
    int ExecuteCameraCommand(const void* record, int length) {
        return camera_->ExecuteCameraCommand(record, length);
    }
    CameraCommandExecutor& CameraCommands() { return *camera_; }
    // Closes the user's participant video window (the main window does when the user takes the main place).
    void CloseUserWindow(uint32_t user);
    // A remote tuning request from sender (the main window's WM_REMOTETUNE): carried out on the own
    // camera only from the chairman or the main place and only with values in range; the settings keep
    // what changed (saved with the next save). Returns what was carried out.
    RemoteTunePlan ApplyRemoteTune(uint32_t sender, const uint8_t* data, size_t length);

    // Data sub-types of meeting data.
    static constexpr uint32_t kDataText = 1;
    static constexpr uint32_t kDataVideo = 2;
    static constexpr uint32_t kDataAudio = 3;
    static constexpr uint32_t kDataWhiteboard = 5;
    static constexpr uint32_t kDataScreen = 6;
    static constexpr uint32_t kDataCoBrowsing = 7;
    static constexpr uint32_t kDataFloor = 8;
    static constexpr uint32_t kDataReserved = 9;
    static constexpr uint32_t kDataCamera = 10;
    static constexpr uint32_t kDataDocShare = 11;
    static constexpr uint32_t kDataPoll = 14;
    static constexpr uint32_t kDataPresentation = 15;
    static constexpr uint32_t kDataLecture = 19;
    static constexpr uint32_t kDataPointer = 20;
    static constexpr uint32_t kDataUdpAudio = 100;
    static constexpr uint32_t kDataUdpMainAudio = 101;
    // Floor commands.
    static constexpr uint32_t kFloorGive = 6001;
    static constexpr uint32_t kFloorCoBrowsing = 6002;
    static constexpr uint32_t kFloorWhiteboard = 6003;
    static constexpr uint32_t kFloorTake = 6004;
    static constexpr uint32_t kFloorSpeakers = 6005;
    static constexpr uint32_t kFloorDocShare = 6006;
    static constexpr uint32_t kFloorFourthPage = 6007;
    static constexpr uint32_t kFloorScreenEnded = 6008;
    static constexpr uint32_t kFloorScreenStarted = 6009;
    static constexpr uint32_t kFloorAudioOn = 6010;
    static constexpr uint32_t kFloorAudioOff = 6011;
    static constexpr uint32_t kFloorRecordSize = 8;
    static constexpr uint32_t kPointerSize = 4;
    static constexpr uint32_t kTextHeaderSize = 8;
    // A sender without a window is asked to stop its audio once per this many packets.
    static constexpr uint32_t kNoWindowStopEvery = 50;
    // The bit of a user record's rights that allows the user's video to be sent.
    static constexpr uint8_t kRightSendVideo = 0x02;

    // Media (MeetingCore_Media.cpp). Traffic of the sent camera video and the received main-place video.
    double GetVideoSendKbps() { return videoSentBytes_.KBytesPerSecond() * 8; }
    double GetVideoSendFps() { return videoSentFrames_.PerSecond(); }
    double GetVideoRecvKbps() { return mainVideoBytes_.KBytesPerSecond() * 8; }
    double GetVideoRecvFps() { return mainVideoFrames_.PerSecond(); }
    // Continuous: camera video is no longer sent and the screen source captures continuously; otherwise
    // the camera skips 8 seconds and one picture of the screen is sent. Only in a meeting.
    void SetScreenBroadcast(bool continuous, plat::ui::Hwnd notify);
    static constexpr int kScreenPictureCameraPause = 8;
    // The continuous capture ends after the picture in progress.
    void StopScreenBroadcast();
    // The received broadcast's reassembly starts over (a meeting was entered).
    void ResetScreenView() {
        if (screenView_) screenView_->Reset();
    }
    // The media objects the core owns, for the dialogs that adjust them (null when absent).
    VideoCapturePort* VideoCapture() { return videoSource_.get(); }
    AudioCapturePort* AudioCapture() { return audioSource_.get(); }
    FileVideoEncoderPort* FileEncoder() { return fileEncoder_.get(); }
    // 0, or -1 without a camera or when it offers no property pages.
    int ShowCameraProperties();
    // The camera's preview window (a null window: the main window's local preview). 0, or -1 without camera.
    int SetPreviewWindow(plat::ui::Hwnd window);
    // One block of playout: every window's sound and the main place's mixed and written to the player;
    // while recording the mix heard plus the own voice is recorded. The live observer of the player.
    void MixForPlayout();
    // Replay of a record file: the player's observer becomes the replay mixer, fed by source (not owned);
    // EndReplay goes back to the live mixer.
    void SetReplaySource(ReplayAudioSource* source) { replaySource_ = source; }
    void BeginReplay();
    void EndReplay();
    // Empties the main-place audio jitter buffer (before a replay starts).
    void ResetMainAudio() {
        if (mainAudio_) mainAudio_->Reset();
    }

    // Media kinds of the media requests.
    static constexpr uint32_t kMediaVideo = 2;
    static constexpr uint32_t kMediaAudio = 3;
    // Private sub-codes of meeting code 1052.
    static constexpr uint32_t kPrivateChatRequest = 1073;
    static constexpr uint32_t kPrivateOpenVideo = 1074;
    static constexpr uint32_t kPrivateRemoteTune = 1081;

private:
    // RecordingHost.
    void GetMeetingUsers(std::vector<RecordedUser>& out) override;
    void PlayInfoText(std::string_view text) override;
    void PlayInfoTextW(std::wstring_view text) override;
    void PlayMainVideo(const uint8_t* data, size_t length) override;
    void PlayToolData(uint32_t type, const uint8_t* data, size_t length) override;
    void RunReplayStopped() override;
    void RecordingFailed(int error) override;

    // The list models listen to the channels.
    void AttachListModels();
    // Runs fn on the UI thread without waiting for it (at once when there is no UI loop); skipped when the
    // core is gone by then.
    void RunOnUi(std::function<void()> fn);
    // The one way the core reaches a view from its threads: call(view) queued on the UI thread, the view
    // found through the core when the call runs (one of the parts, or one the core owns), never a pointer
    // captured beforehand; skipped when there is none. A destructor on another thread runs what is still
    // queued while its views exist; one on the UI thread leaves it to be skipped.
    template <class View, class Fn>
    void CallView(View* MeetingCoreParts::*view, Fn call) {
        RunOnUi([this, view, call = std::move(call)]() mutable {
            if (View* target = parts_.*view) call(*target);
        });
    }
    template <class View, class Fn>
    void CallView(std::unique_ptr<View> CMeetingCore::*view, Fn call) {
        RunOnUi([this, view, call = std::move(call)]() mutable {
            if (View* target = (this->*view).get()) call(*target);
        });
    }
    // A message box of the language file, shown on the UI thread, then `then` there.
    void ShowBoxThen(const char* key, std::function<void()> then = {});
    // The message view only, on the UI thread.
    void ShowInfoLine(std::string text);
    void ShowInfoLineW(std::wstring text);
    void Post(plat::ui::Hwnd target, uint32_t msg, plat::ui::WPARAM wParam, plat::ui::LPARAM lParam = 0);
    // A message the UI expects to be sent (not posted): sent from the UI thread, so the caller does not wait.
    void SendFromUi(plat::ui::Hwnd target, uint32_t msg, plat::ui::WPARAM wParam);
    void ClearIds();
    void StartMedia(uint32_t kind);
    void StopMedia(uint32_t kind);
    // The user's record from the directory; false when unknown.
    bool LookUpUser(uint32_t user, UserRecord& out);
    // The user's name in wide text, in the user's code page.
    std::wstring UserNameW(const UserRecord& record);
    void SendTextUtf8(std::string_view text);
    // The UI half of an own entry: once running.
    void CompleteEntry();

    // Routing (MeetingCore_Routing.cpp).
    bool InMeeting() const;
    bool IsSteering(uint32_t user) const;  // the main place, the chairman or the secretary
    int SendPageCommand(uint32_t command);
    // A floor command record of the command and the own user id.
    int SendOwnFloorCommand(uint32_t command);

    // One packet of meeting data as the route table hands it on.
    struct MeetingData {
        uint32_t sender;
        uint32_t subType;
        const uint8_t* data;
        uint32_t length;
        bool mainPlace;  // code 101 (from the main place), else code 100 (to the meeting)
        bool own;        // sent by the own user
    };
    using DataHandler = void (CMeetingCore::*)(const MeetingData&);
    // One row of the route table: what codes 100 and 101 do with a sub-type (null: dropped), whether the
    // data is recorded, whether own data is handed on, and on which thread the handler runs. Recording
    // comes first, for own data too; a handler on the UI thread gets a copy of the data.
    enum class Recorded : uint8_t { kNo, kVideo, kTool };
    enum class OwnData : uint8_t { kHandled, kSkipped, kSkippedFromMainPlace };
    enum class Thread : uint8_t { kParser, kUi };
    struct DataRoute {
        uint32_t subType;
        DataHandler meeting;
        DataHandler mainPlace;
        Recorded recorded;
        OwnData own;
        Thread thread;
    };
    // The row of a sub-type; null for sub-types without one (dropped).
    static const DataRoute* FindRoute(uint32_t subType);
    void RouteMeetingData(const MeetingData& packet);
    void ReceiveText(const MeetingData& packet);
    void ReceiveVideo(const MeetingData& packet);
    void ReceiveMainVideo(const MeetingData& packet);
    void ReceiveAudio(const MeetingData& packet);
    void ReceiveMainAudio(const MeetingData& packet);
    void ReceiveToolData(const MeetingData& packet);
    void ReceiveFloor(const MeetingData& packet);
    void ReceiveCamera(const MeetingData& packet);
    void ReceivePresentation(const MeetingData& packet);
    void MovePointer(const MeetingData& packet);
    // The 10-byte media prefix (the current meeting, user) and the packet; false for a packet longer
    // than 1,994 bytes.
    bool Prefix(uint32_t user, const uint8_t* data, uint32_t length, std::vector<uint8_t>& out) const;
    // A received media datagram (also one that came as TCP meeting data) whose header holds and whose
    // length field matches what arrived; anything else is dropped before a buffer reads its header.
    static bool IsWholeDatagram(const uint8_t* data, uint32_t length);
    void PostToUserWindow(uint32_t user, uint32_t msg, plat::ui::WPARAM wParam);

    ClientConfig& config_;
    MeetingCoreParts parts_;
    // Cleared by the destructor; what RunOnUi queued checks it before it runs.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::atomic<bool> localLoop_{false};
    // Copies of settings read per packet or on the parser thread (see ApplySettings).
    std::atomic<bool> udpSound_{true};
    std::atomic<bool> autoFixSource_{true};
    std::atomic<int> retryCount_{0};
    RateMeter videoSentBytes_;
    RateMeter videoSentFrames_;
    RateMeter mainVideoBytes_;
    RateMeter mainVideoFrames_;
    std::atomic<bool> videoSending_{false};
    std::atomic<bool> audioSending_{false};
    std::atomic<uint32_t> lastMainVideoTime_{0};
    MeetingRecorder recorder_;
    CMeetingState state_;
    RecordingControl recording_;
    std::unique_ptr<ParticipantVideoPort> mainVideo_;
    std::unique_ptr<AudioPlayoutPort> player_;
    std::unique_ptr<JitterBufferPort> mainAudio_;
    std::unique_ptr<JitterBufferPort> ownVoice_;
    std::unique_ptr<AudioCapturePort> audioSource_;
    std::unique_ptr<VideoCapturePort> videoSource_;
    std::unique_ptr<FileVideoEncoderPort> fileEncoder_;
    std::unique_ptr<ScreenBroadcastViewPort> screenView_;
    std::unique_ptr<ScreenCapturePort> screenSource_;
    std::atomic<bool> running_{false};
    std::atomic<uint32_t> chairmanId_{0};
    std::atomic<uint32_t> secretaryId_{0};
    FloorHolders floorHolders_;
    UserDirectoryModel directory_{*this, parts_.makeRefreshTimer ? parts_.makeRefreshTimer() : nullptr};
    MeetingListModel meetings_{*this};
    MeetingUserListModel members_{*this, floorHolders_};
    std::atomic<ICPresentationEvents*> presentation_{nullptr};
    // An own entry waiting for running to be set.
    std::atomic<bool> entryPending_{false};
    std::unique_ptr<CameraCommandExecutor> camera_;
    // The player's observers: the live mixer and the replay mixer.
    class LiveMixer final : public SnippetObserver {
    public:
        explicit LiveMixer(CMeetingCore& core) : core_(core) {}
        void GetSnippet(AudioPlayoutPort&) override { core_.MixForPlayout(); }

    private:
        CMeetingCore& core_;
    };
    class ReplayMixer final : public SnippetObserver {
    public:
        explicit ReplayMixer(CMeetingCore& core) : core_(core) {}
        void GetSnippet(AudioPlayoutPort& player) override;

    private:
        CMeetingCore& core_;
    };
    LiveMixer liveMixer_{*this};
    ReplayMixer replayMixer_{*this};
    std::atomic<ReplayAudioSource*> replaySource_{nullptr};
    void HookMixer(SnippetObserver* observer);
    // The capture is stopped once, off the capture thread.
    std::atomic<bool> captureStopPending_{false};
    // Audio packets from senders without a window, over the whole run.
    std::atomic<uint32_t> noWindowAudio_{0};
};
