/*
 * Turns the record and replay commands into port calls and keeps the recording and replaying flags
 * in step with menus and labels. A recording changes state directly in the command, once the
 * recorder has started. A replay is only requested by its command; its flag changes when the
 * started and stopped notifications come in. Split recordings go through the timer, which closes
 * one numbered file and opens the next.
 */
#include "RecordReplayControl.h"

#include <algorithm>

#include "RecordNames.h"

namespace {
constexpr int kReplayLockedButtons[] = {2067, 2068, 1026, 2061, 1021};
}  // namespace

void RecordReplayControl::OnRecord() {
    // During a replay the same button ends it. The replaying flag stays set here and is cleared by
    // OnReplayStopped.
    if (replaying_ && ports_.RecorderStopped()) {
        ports_.CloseReplay();
        return;
    }
    if (!ports_.RecorderStopped()) {
        StopRecording();
        return;
    }
    if (!ports_.RecordAllowed()) {
        ports_.ShowBox(MessageBoxKey("NotAllowRecord"));
        return;
    }
    if (!ports_.RunRecordBrowse(options_)) return;
    // The upper limit keeps the milliseconds within 32 bits: 71582 minutes give 4,294,920,000,
    // while 71583 would give 4,294,980,000 and wrap past 4,294,967,295.
    options_.minutesPerFile = std::clamp(options_.minutesPerFile, 0, kMaxMinutesPerFile);
    // A period of 0 minutes means one undivided file, so the timer is never started with 0.
    if (options_.minutesPerFile == 0) options_.split = 0;
    int started;
    if (options_.split) {
        ports_.StartTimer(static_cast<uint32_t>(options_.minutesPerFile) * 60000u);
        counter_ = 1;
        started = ports_.StartRecording(SplitRecordPath(options_.path, counter_));
        // The timer was started ahead of the recorder, so a failed start has to take it back.
        if (started != 0) ports_.StopTimer();
    } else {
        started = ports_.StartRecording(options_.path);
    }
    if (started != 0) {
        ports_.ShowBox(MessageBoxKey("Err"));
        return;
    }
    recording_ = true;
    ports_.SetLabel(IDC_HIDDEN, LangKey{"common", "Stop"});
    ports_.EnableMenu(ID_RECORD, false);
    ports_.EnableMenu(ID_REPLAY, false);
    ports_.EnableMenu(ID_STOP, true);
}

void RecordReplayControl::StopRecording() {
    // Recording can be offered again only in a meeting, whereas replay becomes available in any
    // case.
    ports_.EnableMenu(ID_RECORD, ports_.InMeeting());
    ports_.EnableMenu(ID_REPLAY, true);
    ports_.EnableMenu(ID_STOP, false);
    if (options_.split) ports_.StopTimer();
    ports_.StopRecording();
    recording_ = false;
    ports_.SetLabel(IDC_HIDDEN, LangKey{"common", "Record"});
}

void RecordReplayControl::OnSplitTimer() {
    // A tick that arrives after the recording has ended must not start a new file.
    if (!recording_ || !options_.split) return;
    // The first file has number 1, so the first tick closes it and opens number 2.
    ++counter_;
    ports_.StopRecording();
    if (ports_.StartRecording(SplitRecordPath(options_.path, counter_)) != 0) {
        // The next file cannot be made: the recording ends as if stopped, and the user is told.
        StopRecording();
        ports_.ShowBox(MessageBoxKey("Err"));
    }
}

void RecordReplayControl::OnReplay() {
    if (ports_.LoggedInOrInMeeting()) {
        ports_.ShowBox(MessageBoxKey("PlayRecordMustOffLine"));
        return;
    }
    const std::optional<std::string> path = ports_.ChooseReplayFile();
    if (!path) return;
    if (ports_.OpenReplay(*path) != 0) OnReplayFailed();
}

void RecordReplayControl::OnStopRecordOrReplay() {
    // With the recorder running, OnRecord takes its stopping branch, so both ways of stopping
    // share StopRecording.
    if (ports_.RecorderStopped())
        ports_.CloseReplay();
    else
        OnRecord();
}

void RecordReplayControl::SetButtons(bool enable) {
    for (int id : kReplayLockedButtons) ports_.EnableButton(id, enable);
}

void RecordReplayControl::OnReplayStarted() {
    replaying_ = true;
    ports_.EnableMenu(ID_RECORD, false);
    ports_.EnableMenu(ID_REPLAY, false);
    ports_.EnableMenu(ID_STOP, true);
    ports_.EnableMenu(ID_LOGIN, false);
    SetButtons(false);
    ports_.SetLabel(IDC_RECORD, LangKey{"others", "StopReplay"});
    // The Record button is not among the locked buttons and is enabled explicitly, because it is
    // now what stops the replay.
    ports_.EnableButton(IDC_RECORD, true);
}

void RecordReplayControl::OnReplayStopped() {
    ports_.EnableMenu(ID_RECORD, false);
    ports_.EnableMenu(ID_REPLAY, true);
    ports_.EnableMenu(ID_STOP, false);
    ports_.EnableMenu(ID_LOGIN, true);
    SetButtons(true);
    ports_.SetLabel(IDC_RECORD, LangKey{"others", "Record"});
    // The core's message and the player's close both end up here; the end is announced once.
    if (!replaying_) return;
    // Cleared before the announcement, so a further stop notification finds nothing left to
    // announce.
    replaying_ = false;
    ports_.ReplayEnded();
}

void RecordReplayControl::OnReplayFailed() {
    ports_.ShowBox(MessageBoxKey("ErrRecordFile"));
}
