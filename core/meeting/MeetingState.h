#pragma once
// What the meeting core knows about the current login and meeting: which local devices work, the chair
// flag, the own ids, and the map from user id to open video window that several threads walk under the
// state's one lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "msg/MessageRegistry.h"
#include "ports/ParticipantVideoPort.h"
#include "protocol/RecordFormat.h"
#include "sys/Sync.h"

class MeetingRecorder;

class CMeetingState {
public:
    // A window whose last frame is younger than this counts as active.
    static constexpr uint32_t kActiveFrameAgeSeconds = 90;

    explicit CMeetingState(UnixSecondsSource now = UnixSecondsNow);
    CMeetingState(const CMeetingState&) = delete;
    CMeetingState& operator=(const CMeetingState&) = delete;

    // Wiring done once by the meeting core: where WM_RELAYOUT goes and which recorder gets the window
    // events (the recorder's lock is taken inside this state's lock).
    void SetMainWindow(plat::ui::Hwnd mainWindow) { mainWindow_ = mainWindow; }
    void SetRecorder(MeetingRecorder* recorder) { recorder_ = recorder; }

    // Flags and ids: written by the meeting core (the parser thread), read anywhere without the lock.
    std::atomic<bool> soundOutputOk{false};
    std::atomic<bool> cameraOk{false};
    std::atomic<bool> audioCaptureOk{false};
    std::atomic<bool> loggedIn{false};
    std::atomic<uint32_t> ownUserId{0};
    std::atomic<uint32_t> meetingId{0};

    bool HasSoundOutput() const { return soundOutputOk.load(); }
    bool HasCamera() const { return cameraOk.load(); }
    bool HasAudioCapture() const { return audioCaptureOk.load(); }
    bool IsChair() const { return isChair_.load(); }
    int SetChair(bool chair) {
        isChair_.store(chair);
        return 0;
    }
    uint32_t GetOwnUserId() const { return ownUserId.load(); }
    uint32_t GetMeetingId() const { return meetingId.load(); }

    // The window map; each operation holds the lock for its whole run. The state does not own windows.
    // Add: -1 (nothing changes) when the user already has a window or the window is null; else the
    // window is added, WM_RELAYOUT posted and the event "window opened" recorded.
    int AddUserWindow(uint32_t user, ParticipantVideoPort* window);
    // Removes the user's window if any; posts WM_RELAYOUT and records "window closed" either way.
    int RemoveUserWindow(uint32_t user);
    ParticipantVideoPort* FindUserWindow(uint32_t user);
    int GetWindowCount();
    // Windows whose last video frame is less than 90 seconds old.
    int CountActiveWindows();
    // Appends the user ids in ascending order. Always 0.
    int GetUserIds(std::vector<uint32_t>& out);
    // Posts WM_CLOSE to every window in ascending user order, then empties the map at once.
    int CloseAllWindows();

    // For the meeting core's own walks of the map (media hand-off, mixer, leave, replay, recording):
    // the lock, and a walk in ascending user order under it. fn must not wait for the UI thread, nor add
    // or remove windows.
    plat::RecursiveLock& WindowLock() { return lock_; }
    void ForEachWindow(const std::function<void(uint32_t user, ParticipantVideoPort* window)>& fn);

private:
    void PostRelayout();

    UnixSecondsSource now_;
    plat::ui::Hwnd mainWindow_;
    MeetingRecorder* recorder_ = nullptr;
    std::atomic<bool> isChair_{false};
    plat::RecursiveLock lock_;
    std::map<uint32_t, ParticipantVideoPort*> windows_;  // guarded by lock_
};
