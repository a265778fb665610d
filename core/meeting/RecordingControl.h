#pragma once
// The meeting core's recording operations: starting a record file with its opening events, stopping it,
// and handing the records of a replay on to the core. The core forwards its StartRecording,
// StopRecording, NotifyRecordStopped and PlayRecord here and implements RecordingHost.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "protocol/RecordFormat.h"

class CMeetingState;
class MeetingRecorder;

// What recording and replay need of the meeting core.
class RecordingHost {
public:
    virtual ~RecordingHost() = default;
    // The core's running flag: replayed records are handed on only while it is set.
    virtual bool IsRunning() const = 0;
    // Appends every user of the meeting user list.
    virtual void GetMeetingUsers(std::vector<RecordedUser>& out) = 0;
    // A replayed information line: narrow text in the system code page, or wide text.
    virtual void PlayInfoText(std::string_view text) = 0;
    virtual void PlayInfoTextW(std::wstring_view text) = 0;
    // A replayed video packet for the main-place window.
    virtual void PlayMainVideo(const uint8_t* data, size_t length) = 0;
    // Replayed tool data: whiteboard (5), screen broadcast (6), co-browsing (7), lecture (19).
    virtual void PlayToolData(uint32_t type, const uint8_t* data, size_t length) = 0;
    // The main window's "replay stopped" handler, run on the calling thread.
    virtual void RunReplayStopped() = 0;
    // A failed write (errno value) has stopped the recording; the file holds every whole record before
    // it. Runs on the writing thread.
    virtual void RecordingFailed(int error) = 0;
};

class RecordingControl {
public:
    // Takes the recorder's stop handler: a recording that a failed write ends goes back to live as
    // StopRecording does, and the host is told.
    RecordingControl(MeetingRecorder& recorder, CMeetingState& state, RecordingHost& host);
    ~RecordingControl();
    RecordingControl(const RecordingControl&) = delete;
    RecordingControl& operator=(const RecordingControl&) = delete;

    // MediaMode becomes recording and the file is opened; then the event "window opened" is recorded for
    // every user with a video window (ascending) and "user entered" with the user record for every user of
    // the meeting user list. Returns the result of the open; after a failed open MediaMode is restored.
    int StartRecording(const char* path);
    // Closes the file; MediaMode returns from recording to live. Returns the result of the close.
    int StopRecording();
    // Called by the record player when it closes a file.
    void NotifyRecordStopped();
    // Hands one replayed record on (only while the core runs): text (sub-type 0 narrow, 1 UTF-16LE wide)
    // as an information line, video to the main-place window, tool data to its tool; others are dropped.
    void PlayRecord(uint32_t type, const uint8_t* data, size_t length, uint32_t subType);

private:
    MeetingRecorder& recorder_;
    CMeetingState& state_;
    RecordingHost& host_;
};

// UTF-16LE bytes to wide text; an odd last byte is dropped, a unit that is no character becomes U+FFFD.
std::wstring DecodeUtf16LeText(const uint8_t* data, size_t length);
