#pragma once
// RecordPlayer: replays a meeting record file record by record, paced by the audio playout: each call
// for the next block of sound hands the records before the next audio record to where they are shown.
// It keeps an index of 110 slots of resumable offsets (video key frames) for jumps by percentage.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "ports/MediaPorts.h"
#include "protocol/RecordFormat.h"

// Where the replayed records go; the meeting core's side of a replay (ReplayHost over the core in the
// program, fakes in tests). Called on the playout thread for records, outside the player's lock.
class ReplayHost {
public:
    virtual ~ReplayHost() = default;
    // The core switches its playout to the player (and back) and tells the main window.
    virtual void BeginReplay() = 0;
    virtual void EndReplay() = 0;
    // The main window restores its record and replay commands.
    virtual void NotifyRecordStopped() = 0;
    // Text, main-place video and tool data (the core's hand-off).
    virtual void PlayRecord(uint32_t type, const uint8_t* data, size_t length, uint32_t subType) = 0;
    // A video packet for the user's window; false when the user has no window.
    virtual bool PlayUserVideo(uint32_t user, const uint8_t* data, size_t length) = 0;
    // Event 16: the user's window is closed; event 11013: the user's window is asked for.
    virtual void CloseUserWindow(uint32_t user) = 0;
    virtual void OpenUserWindow(uint32_t user) = 0;
    // Events 11014 and 11015 with the user record (940 bytes) to the meeting user list.
    virtual void ApplyUserEvent(uint32_t code, const uint8_t* record, size_t length) = 0;
    // The replay position (0 to 100) for the replay dialog; posted, never waited for.
    virtual void PostProgress(int percent) = 0;
    // The file turned out damaged (a record cut short or lying about its length): the replay ended.
    virtual void ReplayFailed() = 0;
};

class RecordPlayer final : public ReplayAudioSource {
public:
    static constexpr size_t kPayloadBuffer = 81920;
    static constexpr int kSeekSlots = 110;
    static constexpr int kLastSlot = 100;
    static constexpr uint32_t kProgressEvery = 100;

    enum class OpenError { kNone, kBusy, kEmptyPath, kCannotOpen, kTooShort };

    explicit RecordPlayer(ReplayHost& host);
    ~RecordPlayer() override;
    RecordPlayer(const RecordPlayer&) = delete;
    RecordPlayer& operator=(const RecordPlayer&) = delete;

    // Opens the file and starts the replay (the host's BeginReplay). 0, or -1 when a file is open, the
    // path is empty, the file cannot be opened or is shorter than its header and one record header
    // (LastOpenError says which).
    int Open(const std::string& path);
    OpenError LastOpenError() const { return openError_; }
    // Playout thread: plays records until one audio record is copied into block (320 bytes); false
    // when the file ended (or was damaged) first, block then keeps what it held.
    bool ReadAudioBlock(uint8_t* block) override;
    // Jumps to the slot's part of the file (0 to 100; others are clamped): to the key frame the index
    // holds for it, or forward from the nearest known slot below it without showing the records passed,
    // resuming at the last key frame on the way (at the target when there was none).
    void SeekToPercent(int slot);
    // Ends the replay: the core goes back to live, the file is closed, the main window is told. -1 when
    // no file was open (and nothing changes).
    int Close();

    bool IsOpen() const;
    // Records replayed since the player was made (not reset by Open).
    uint32_t RecordCount() const;
    // The index slot of a byte offset: min(100, offset * 100 / length).
    static int SlotOf(uint64_t offset, uint64_t length);
    // The index entry of a slot (0 when not known yet); for tests.
    int64_t SeekIndexAt(int slot) const;
    uint64_t Position() const;

private:
    // Lock held: the next record header at position_; false at the end of the file.
    bool ReadHeaderLocked();
    // Lock held: moves to offset and reads the header there; false (file ends) when none.
    bool ResumeAtLocked(uint64_t offset);
    // Lock held: closes the file and says whether one was open.
    bool CloseFileLocked();
    // Plays one record (outside the lock); true when it was a video key frame that was shown.
    bool Dispatch(const RecordHeader& header, uint64_t headerOffset, uint8_t* block, bool* audio);
    // An information line up to its terminator, with the record's time appended; a text record with no
    // terminator within its length is not shown.
    void PlayText(const RecordHeader& header);
    // Ends a replay that a damaged file stopped.
    void Fail();

    ReplayHost& host_;
    mutable std::mutex lock_;
    std::mutex readLock_;  // one reader of payloads at a time (the playout thread)
    FILE* file_ = nullptr;
    uint64_t length_ = 0;
    uint64_t position_ = 0;
    uint64_t headerOffset_ = 0;  // offset of the current record's header
    RecordHeader header_{};
    RecordFileHeader fileHeader_{};
    int64_t seekIndex_[kSeekSlots] = {};
    uint64_t lastKeyOffset_ = 0;
    uint32_t recordCount_ = 0;
    uint64_t generation_ = 0;  // changed by Open, Seek and Close: a record read before is stale
    OpenError openError_ = OpenError::kNone;
    uint8_t payload_[kPayloadBuffer];
    uint8_t skip_[8192];  // records passed by a jump (under lock_)
};

// Whether a video record's payload is a packet that starts a key frame (its 22-byte frame header says so).
bool IsKeyFramePacket(const uint8_t* payload, size_t length);
// " ( 2005-05-01 12:00:00 ) ": a record time as local time, as the replay appends it to a text.
std::string RecordTimeSuffix(uint32_t unixSeconds);
