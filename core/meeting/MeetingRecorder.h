#pragma once
// Writes the meeting record file: the participants' video, the mixed sound, tool data, information lines
// and user events, each as one record; the file header with the record counts is written at Close.
#include <sys/types.h>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "protocol/RecordFormat.h"
#include "sys/Sync.h"

class MeetingRecorder {
public:
    // Told (with the errno value) when a failed write has stopped the recording.
    using StopHandler = std::function<void(int error)>;

    explicit MeetingRecorder(UnixSecondsSource now = UnixSecondsNow);
    ~MeetingRecorder();
    MeetingRecorder(const MeetingRecorder&) = delete;
    MeetingRecorder& operator=(const MeetingRecorder&) = delete;

    // Creates the file (or empties an existing one), readable and writable by the owner only, and starts
    // the records at offset 16. A relative path is taken inside the data folder. -1 for a null or empty
    // path, when a file is open, or when the file cannot be created and positioned; a name that is a
    // symbolic link, a FIFO or another non-regular file is refused (without blocking).
    int Open(const char* path);
    bool IsStopped() const { return !open_.load(); }
    // Writes the file header and closes the file. -1 when no file is open, or when the file cannot be
    // positioned at its start (the file then stays open and keeps taking records).
    int Close();

    // Called on the writing thread, outside the recorder's lock, after a failed write stopped the recording.
    void SetStopHandler(StopHandler handler);

    // Each writes one record and returns 0; -1 without writing when no file is open, or (video, audio
    // and tool data) when the payload does not fit the record's 16-bit length. A write that fails (a full
    // disk) takes the file back to its last whole record, closes it with its header as Close does, and
    // reports to the stop handler; it returns -1. The main-place flag is 1 when `user` is MainUserId.
    int WriteEvent(uint32_t code, uint32_t user);
    // The user record of "entered" and "left" is written with its password field zeroed.
    int WriteEventData(uint32_t code, uint32_t user, const void* data, size_t length);
    // Meeting data of sub-type `type` (whiteboard, screen, co-browsing, lecture) as received.
    int WriteToolData(uint32_t type, const void* data, size_t length);
    // A coded video packet of `user`; counted as a video record. WriteMainVideo always sets the flag.
    int WriteVideo(uint32_t user, const void* data, size_t length);
    int WriteMainVideo(uint32_t user, const void* data, size_t length);
    // One block of the mixed sound, recorded for the own user; counted as an audio record.
    int WriteAudio(uint32_t user, const void* data, size_t length);
    // An information line: narrow text as bytes in the system code page, wide text stored as UTF-16LE;
    // each ends in its terminator (one zero byte, one zero unit), counted in the record's length: the
    // replay refuses a text that does not end within its record.
    int WriteText(std::string_view text);
    int WriteTextW(std::wstring_view text);

    // The record counts so far (what Close writes into the file header).
    uint32_t AudioCount() const;
    uint32_t VideoCount() const;

private:
    enum class Count { kNone, kAudio, kVideo };
    // Header, payload and `terminator` zero bytes (at most 2, counted in header.length) as one record.
    int WriteRecord(const RecordHeader& header, const void* data, size_t length, Count count,
                    size_t terminator = 0);
    // Writes the file header and closes the file (lock_ held).
    void CloseFile();
    static uint32_t MainPlaceFlag(uint32_t user);

    UnixSecondsSource now_;
    mutable plat::RecursiveLock lock_;
    RecordFileHeader fileHeader_;    // guarded by lock_
    int fd_ = -1;                    // guarded by lock_
    off_t wholeEnd_ = 0;             // end of the last whole record; guarded by lock_
    StopHandler onStop_;             // guarded by lock_
    std::atomic<bool> open_{false};  // changed under lock_ only; read anywhere
};
