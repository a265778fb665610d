/*
 * Replays a record file, driven by the caller's requests for audio: ReadAudioBlock hands the
 * records it meets to the host until an audio record fills the block. Between steps the next
 * record's header is already decoded in header_, and the file stands at its payload, at position_.
 * lock_ guards this state but is released while a record is played, so a seek or close can come in
 * between; generation_ reveals that. The seek index fills up during replay and during seeks, and 0
 * marks an empty slot.
 */
#include "RecordPlayer.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "video/VideoFrameHeader.h"

namespace {

constexpr size_t kKeyFlagOffset = 20;

}  // namespace

// The length test comes first, so that a packet shorter than a frame header counts as no key
// frame.
bool IsKeyFramePacket(const uint8_t* payload, size_t length) {
    return payload && length >= video::VideoFrameHeader::kSize && payload[kKeyFlagOffset] != 0;
}

std::string RecordTimeSuffix(uint32_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, " ( %Y-%m-%d %H:%M:%S ) ", &local);
    return text;
}

RecordPlayer::RecordPlayer(ReplayHost& host) : host_(host) {}

// Closes the file without the host calls that Close makes.
RecordPlayer::~RecordPlayer() {
    std::lock_guard<std::mutex> hold(lock_);
    CloseFileLocked();
}

// Maps a file offset to its percent slot: 1000 of 2000 bytes gives 50. The end of the file would
// give 100 and is held at kLastSlot.
int RecordPlayer::SlotOf(uint64_t offset, uint64_t length) {
    if (length == 0) return 0;
    return static_cast<int>(std::min<uint64_t>(kLastSlot, offset * 100 / length));
}

bool RecordPlayer::IsOpen() const {
    std::lock_guard<std::mutex> hold(lock_);
    return file_ != nullptr;
}

uint32_t RecordPlayer::RecordCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return recordCount_;
}

int64_t RecordPlayer::SeekIndexAt(int slot) const {
    std::lock_guard<std::mutex> hold(lock_);
    // An out-of-range slot reads as 0, the same as one not indexed yet.
    return slot >= 0 && slot < kSeekSlots ? seekIndex_[slot] : 0;
}

uint64_t RecordPlayer::Position() const {
    std::lock_guard<std::mutex> hold(lock_);
    return position_;
}

// Returns 0, or -1 with the reason in openError_. The host is told after the lock is released and
// only once the first record header has been read.
int RecordPlayer::Open(const std::string& path) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (file_) return openError_ = OpenError::kBusy, -1;
        if (path.empty()) return openError_ = OpenError::kEmptyPath, -1;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return openError_ = OpenError::kCannotOpen, -1;
        uint8_t head[kRecordFileHeaderSize];
        if (std::fread(head, 1, sizeof head, f) != sizeof head) {
            std::fclose(f);
            return openError_ = OpenError::kTooShort, -1;
        }
        DecodeRecordFileHeader(head, sizeof head, fileHeader_);
        if (std::fseek(f, 0, SEEK_END) != 0) {
            std::fclose(f);
            return openError_ = OpenError::kCannotOpen, -1;
        }
        const long end = std::ftell(f);
        if (end < 0 || std::fseek(f, kRecordFileHeaderSize, SEEK_SET) != 0) {
            std::fclose(f);
            return openError_ = OpenError::kCannotOpen, -1;
        }
        file_ = f;
        length_ = static_cast<uint64_t>(end);
        position_ = kRecordFileHeaderSize;
        std::fill(std::begin(seekIndex_), std::end(seekIndex_), 0);
        // Slot 0 is filled from the start, which gives the backward search in SeekToPercent a
        // place to stop.
        seekIndex_[0] = kRecordFileHeaderSize;
        // Until a key frame is met, storing this 0 in a slot leaves the slot empty.
        lastKeyOffset_ = 0;
        ++generation_;
        if (!ReadHeaderLocked()) {
            CloseFileLocked();
            return openError_ = OpenError::kTooShort, -1;
        }
        openError_ = OpenError::kNone;
    }
    host_.BeginReplay();
    return 0;
}

// Needs lock_ held and the file standing at position_. On success headerOffset_ is where the
// record begins and position_ where its payload begins; a short read, as at the end of the file,
// leaves both unchanged.
bool RecordPlayer::ReadHeaderLocked() {
    uint8_t raw[kRecordHeaderSize];
    if (!file_ || std::fread(raw, 1, sizeof raw, file_) != sizeof raw) return false;
    headerOffset_ = position_;
    DecodeRecordHeader(raw, sizeof raw, header_);
    position_ += kRecordHeaderSize;
    return true;
}

// The offset must be the start of a record header. It also becomes the offset stored for slots
// reached before the next key frame.
bool RecordPlayer::ResumeAtLocked(uint64_t offset) {
    if (!file_ || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
    position_ = offset;
    lastKeyOffset_ = offset;
    return ReadHeaderLocked();
}

// Reports whether a file was open, so that of two competing closers just one goes on to notify the
// host.
bool RecordPlayer::CloseFileLocked() {
    if (!file_) return false;
    std::fclose(file_);
    file_ = nullptr;
    ++generation_;
    return true;
}

int RecordPlayer::Close() {
    bool wasOpen;
    {
        std::lock_guard<std::mutex> hold(lock_);
        wasOpen = CloseFileLocked();
    }
    // Nothing to end when no replay ran: a recording in progress keeps its media mode.
    if (!wasOpen) return -1;
    // The host is called after lock_ is released, since its code may ask the player for state that
    // needs the same non-recursive mutex.
    host_.EndReplay();
    host_.NotifyRecordStopped();
    return 0;
}

void RecordPlayer::Fail() {
    // If another thread has closed the file meanwhile, Close returns -1 and no failure is
    // reported.
    if (Close() == 0) host_.ReplayFailed();
}

// Returns true with kAudioBlockSize bytes in the block, or false when no file is open, the replay
// has ended or the file is damaged. readLock_ is held throughout because payload_ is used after
// lock_ is released.
bool RecordPlayer::ReadAudioBlock(uint8_t* block) {
    std::lock_guard<std::mutex> reading(readLock_);
    for (;;) {
        RecordHeader header;
        uint64_t headerOffset, generation;
        bool damaged = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!file_) return false;
            // Copied because a seek may load another header while this record is being played.
            header = header_;
            headerOffset = headerOffset_;
            generation = generation_;
            // A payload that does not fit the buffer, runs past the end of the file, or an audio record
            // longer than one block, is a damaged file.
            if (header.length > kPayloadBuffer || header.length > length_ - position_ ||
                (header.type == kRecordAudio && header.length > kAudioBlockSize) ||
                std::fread(payload_, 1, header.length, file_) != header.length) {
                damaged = true;
            } else {
                position_ += header.length;
            }
        }
        if (damaged) {
            Fail();
            return false;
        }
        bool audio = false;
        const bool keyShown = Dispatch(header, headerOffset, block, &audio);
        bool ended = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Testing file_ alone would miss a seek, or a close followed by a new open. The old
            // record must then leave the index and header_ alone, as header_ already describes the
            // record to play next.
            if (!file_ || generation != generation_) {
                // Closed or moved while the record was played: the next call goes on from there.
                if (audio) return true;
                if (!file_) return false;
                continue;
            }
            // A key frame that no window accepted is not taken as a resume point.
            if (keyShown) lastKeyOffset_ = headerOffset;
            ++recordCount_;
            const int slot = SlotOf(position_, length_);
            if (recordCount_ % kProgressEvery == 0) host_.PostProgress(slot);
            // The first offset stored for a slot stays. A long record can jump over slots; these
            // remain 0 and are resolved by SeekToPercent.
            if (seekIndex_[slot] == 0) seekIndex_[slot] = static_cast<int64_t>(lastKeyOffset_);
            ended = !ReadHeaderLocked();
        }
        // Close takes lock_ itself, so it has to wait for the end of the scope above. If the last
        // record was audio, its block is still returned, and the next call finds no file.
        if (ended) Close();
        if (audio) return true;
        if (ended) return false;
    }
}

// Plays the record in payload_ and returns true just for a key frame that was shown; main-place
// video counts as shown. Audio goes into the block and sets the flag instead.
bool RecordPlayer::Dispatch(const RecordHeader& h, uint64_t, uint8_t* block, bool* audio) {
    switch (h.type) {
        case kRecordText:
            PlayText(h);
            return false;
        case kRecordVideo: {
            if (h.subType != kVideoSubType) return false;
            bool shown = true;
            if (h.mainPlace)
                host_.PlayRecord(kRecordVideo, payload_, h.length, h.subType);
            else
                shown = host_.PlayUserVideo(h.user, payload_, h.length);
            return shown && IsKeyFramePacket(payload_, h.length);
        }
        case kRecordAudio:
            // ReadAudioBlock has already refused audio longer than a block, so the copy fits; a
            // shorter record is filled up with zeros.
            std::memcpy(block, payload_, h.length);
            if (h.length < kAudioBlockSize) std::memset(block + h.length, 0, kAudioBlockSize - h.length);
            *audio = true;
            return false;
        case kRecordWhiteboard:
        case kRecordScreen:
        case kRecordCobrowse:
        case kRecordLecture:
            host_.PlayRecord(h.type, payload_, h.length, h.subType);
            return false;
        case kRecordEvent:
            if (h.subType == kEventWindowClosed)
                host_.CloseUserWindow(h.user);
            else if (h.subType == kEventWindowOpened)
                host_.OpenUserWindow(h.user);
            else if (h.subType == kEventUserEntered || h.subType == kEventUserLeft)
                host_.ApplyUserEvent(h.subType, payload_, h.length);
            return false;
        default:
            // Unknown types are passed over; their payload has been read, so the next header
            // follows as usual.
            return false;
    }
}

void RecordPlayer::PlayText(const RecordHeader& h) {
    // The text runs to its terminator, which must lie within the record; a text without one is refused.
    const std::string suffix = RecordTimeSuffix(h.time);
    if (h.subType == kTextNarrow) {
        const auto* begin = reinterpret_cast<const char*>(payload_);
        const auto* end = static_cast<const char*>(std::memchr(begin, '\0', h.length));
        if (!end) return;
        std::string text(begin, end);
        text += suffix;
        host_.PlayRecord(kRecordText, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                         kTextNarrow);
    } else if (h.subType == kTextWide) {
        // Steps through two-byte units up to a zero unit. Bytes 41 00 00 00 stop at 2 and give a
        // two-byte text; 41 00 alone also stops at 2, but no terminator fits in the record and the
        // text is refused.
        size_t units = 0;
        while (units + 1 < h.length && (payload_[units] | payload_[units + 1]) != 0) units += 2;
        if (units + 1 >= h.length) return;
        std::string text(reinterpret_cast<const char*>(payload_), units);
        // The suffix is widened to the record's low-byte-first units by a zero after each
        // character.
        for (char c : suffix) {
            text.push_back(c);
            text.push_back('\0');
        }
        host_.PlayRecord(kRecordText, reinterpret_cast<const uint8_t*>(text.data()), text.size(), kTextWide);
    }
}

// Jumps straight to an indexed slot; otherwise it walks the record headers from the nearest
// indexed slot before it, filling in empty slots on the way.
void RecordPlayer::SeekToPercent(int slot) {
    slot = std::clamp(slot, 0, kLastSlot);
    bool ended = false, damaged = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!file_) return;
        // Tells a ReadAudioBlock that is just playing a record to leave the new position alone.
        ++generation_;
        if (seekIndex_[slot] != 0) {
            ended = !ResumeAtLocked(static_cast<uint64_t>(seekIndex_[slot]));
        } else {
            int from = slot;
            while (from > 0 && seekIndex_[from] == 0) --from;
            // Slot 30 of a 5000-byte file aims at offset 1500. The walk stops at the first record
            // boundary at or after it.
            const uint64_t target = static_cast<uint64_t>(slot) * length_ / 100;
            const uint64_t start = static_cast<uint64_t>(seekIndex_[from]);
            if (std::fseek(file_, static_cast<long>(start), SEEK_SET) != 0) {
                damaged = true;
            } else {
                position_ = start;
                lastKeyOffset_ = start;
                bool keySeen = false;
                while (!damaged && position_ < target) {
                    const int at = SlotOf(position_, length_);
                    if (seekIndex_[at] == 0) seekIndex_[at] = static_cast<int64_t>(lastKeyOffset_);
                    if (!ReadHeaderLocked()) {
                        ended = true;
                        break;
                    }
                    // The records passed are not handed on; only a video packet's frame header is
                    // looked at.
                    if (header_.length > length_ - position_) {
                        damaged = true;
                        break;
                    }
                    // Small payloads are read through (a jump on the file would drop its read-ahead);
                    // longer ones are jumped over after their frame header.
                    const uint8_t* frame = skip_;
                    // Counts the payload bytes available in skip_, which is all that the key frame
                    // test may look at; it becomes 0 for a long record that is not video.
                    size_t look = header_.length;
                    bool read;
                    if (header_.length <= sizeof skip_) {
                        read = std::fread(skip_, 1, header_.length, file_) == header_.length;
                    } else {
                        look = header_.type == kRecordVideo ? video::VideoFrameHeader::kSize : 0;
                        read =
                            (!look || std::fread(skip_, 1, look, file_) == look) &&
                            std::fseek(file_, static_cast<long>(position_ + header_.length), SEEK_SET) == 0;
                    }
                    if (!read) {
                        damaged = true;
                        break;
                    }
                    if (header_.type == kRecordVideo && header_.subType == kVideoSubType &&
                        IsKeyFramePacket(frame, look)) {
                        lastKeyOffset_ = headerOffset_;
                        keySeen = true;
                    }
                    position_ += header_.length;
                }
                // The replay resumes at the last key frame before the target, so that the pictures can
                // be decoded; without one on the way, right at the target.
                if (!damaged && !ended && keySeen) {
                    if (seekIndex_[slot] == 0) seekIndex_[slot] = static_cast<int64_t>(lastKeyOffset_);
                    ended = !ResumeAtLocked(lastKeyOffset_);
                } else if (!damaged && !ended) {
                    // The walk ended on a record boundary, so the file stands at a header and no
                    // jump is needed.
                    ended = !ReadHeaderLocked();
                }
            }
        }
    }
    // Both calls take lock_, so the outcome is carried out of the locked scope in the two flags.
    if (damaged)
        Fail();
    else if (ended)
        Close();
}
