#pragma once
// RecordReplayControl: the main window's recording and replay commands as a state model: Record, RePlay
// and Stop, the split timer, and the replay's start and end, driving the menus, the Record button 1024
// and the hidden button 2171 through its ports. The states are kept in flags beside those labels.
#include <cstdint>
#include <optional>
#include <string>

#include "RecordNames.h"
#include "base/LangText.h"

class RecordReplayControl {
public:
    enum : int {
        ID_LOGIN = 139,
        ID_RECORD = 174,
        ID_REPLAY = 175,
        ID_STOP = 177,
        IDC_RECORD = 1024,
        IDC_HIDDEN = 2171,
        kSplitTimer = 2,
    };
    // The longest split period a timer takes (minutes of 60,000 ms in 32 bits).
    static constexpr int32_t kMaxMinutesPerFile = 71582;

    // What the commands look at and what they drive.
    class Ports {
    public:
        virtual ~Ports() = default;
        virtual bool RecorderStopped() = 0;
        virtual bool InMeeting() = 0;
        virtual bool RecordAllowed() = 0;  // the current meeting allows recording
        virtual bool LoggedInOrInMeeting() = 0;
        virtual bool RunRecordBrowse(RecordOptions& options) = 0;
        virtual std::optional<std::string> ChooseReplayFile() = 0;
        virtual int StartRecording(const std::string& path) = 0;
        virtual int StopRecording() = 0;
        // Empties the main audio jitter buffer, re-lays out the window, opens the file in the player.
        virtual int OpenReplay(const std::string& path) = 0;
        virtual int CloseReplay() = 0;
        virtual void ShowBox(const char* key) = 0;
        virtual void EnableMenu(int id, bool enable) = 0;
        virtual void EnableButton(int id, bool enable) = 0;
        virtual void SetLabel(int id, const LangKey& text) = 0;
        virtual void StartTimer(uint32_t ms) = 0;
        virtual void StopTimer() = 0;
        // The end of a replay: an empty information line, a beep, the meeting user list emptied.
        virtual void ReplayEnded() = 0;
    };

    explicit RecordReplayControl(Ports& ports) : ports_(ports) {}

    void OnRecord();              // 174, 1024, 2171
    void OnReplay();              // 175
    void OnStopRecordOrReplay();  // 177
    void OnSplitTimer();          // timer 2
    void OnReplayStarted();       // WM_REPLAYSTARTED
    void OnReplayStopped();       // WM_REPLAYSTOPPED, and the record player's close
    // The file could not be replayed (or turned out damaged).
    void OnReplayFailed();

    bool Recording() const { return recording_; }
    bool Replaying() const { return replaying_; }
    const RecordOptions& Options() const { return options_; }
    int32_t FileCounter() const { return counter_; }

private:
    void StopRecording();
    void SetButtons(bool enable);

    Ports& ports_;
    RecordOptions options_;
    int32_t counter_ = 0;
    bool recording_ = false;  // beside the label of 2171
    bool replaying_ = false;  // beside the label of 1024
};
