#pragma once
// CoreReplayHost: the meeting core as the record player's host: text, main-place video and tool data
// through the core's hand-off, participants' video into their windows, window and user events to the
// windows and the meeting user list, progress to the replay dialog.
#include <cstdint>
#include <functional>

#include "RecordPlayer.h"
#include "msg/MessageRegistry.h"

class CMeetingCore;

// The replay position for the replay dialog (wParam 0 to 100).
inline constexpr uint32_t WM_REPLAYPROGRESS = 7024;

class CoreReplayHost final : public ReplayHost {
public:
    struct Targets {
        plat::ui::Hwnd userPage;      // WM_OPENUSERVIDEO
        plat::ui::Hwnd replayDialog;  // WM_REPLAYPROGRESS
        // A damaged file ended the replay (any thread).
        std::function<void()> failed;
    };
    CoreReplayHost(CMeetingCore& core, Targets targets) : core_(core), targets_(std::move(targets)) {}

    void BeginReplay() override;
    void EndReplay() override;
    void NotifyRecordStopped() override;
    void PlayRecord(uint32_t type, const uint8_t* data, size_t length, uint32_t subType) override;
    bool PlayUserVideo(uint32_t user, const uint8_t* data, size_t length) override;
    void CloseUserWindow(uint32_t user) override;
    void OpenUserWindow(uint32_t user) override;
    void ApplyUserEvent(uint32_t code, const uint8_t* record, size_t length) override;
    void PostProgress(int percent) override;
    void ReplayFailed() override;

private:
    CMeetingCore& core_;
    Targets targets_;
};
