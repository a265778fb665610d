/*
 * Writes a meeting to one file as a sequence of records behind a fixed-size header. Open leaves
 * room for that header, and CloseFile fills it in at the end, when the audio and video counts are
 * known. The public writers only check sizes and build a record header; WriteRecord then stamps
 * the time and appends everything under lock_. If a write fails, it cuts the file back to the last
 * whole record, closes it and calls the stop handler.
 */
#include "meeting/MeetingRecorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "meeting/MeetingGlobals.h"
#include "sys/CodePage.h"
#include "sys/Paths.h"

namespace {

// Writes all of the pieces, continuing after short writes and interruptions. False on an error.
bool WriteAll(int fd, iovec* parts, int count) {
    // Consumes the caller's array: finished pieces are skipped and a partly written one is
    // advanced in place.
    while (count > 0) {
        ssize_t n = ::writev(fd, parts, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        auto done = static_cast<size_t>(n);
        // With pieces of 10 and 100 bytes and 60 written, the first is dropped, 50 remain in done,
        // and the second continues at its byte 50 with 50 left. The >= also steps over pieces that
        // end exactly here.
        while (count > 0 && done >= parts->iov_len) {
            done -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + done;
            parts->iov_len -= done;
        }
    }
    return true;
}

}  // namespace

MeetingRecorder::MeetingRecorder(UnixSecondsSource now) : now_(now ? std::move(now) : UnixSecondsNow) {}

MeetingRecorder::~MeetingRecorder() {
    Close();
}

int MeetingRecorder::Open(const char* path) {
    if (!path || !*path) return -1;
    std::filesystem::path target(path);
    if (target.is_relative()) {
        std::filesystem::path folder = plat::DataFolder();
        if (folder.empty()) return -1;
        target = folder / target;
    }
    plat::LockGuard guard(lock_);
    // Must come before the file is opened: O_TRUNC would empty the running recording if the same
    // path were given again.
    if (open_.load()) return -1;
    // Private to the user, never through a link, never a FIFO or device.
    int fd = plat::OpenPrivateFile(target, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return -1;
    // Records start behind the space kept for the header. wholeEnd_ starts at the same offset, so
    // a failed first record is cut back to exactly this point.
    if (::lseek(fd, kRecordFileHeaderSize, SEEK_SET) != static_cast<off_t>(kRecordFileHeaderSize)) {
        ::close(fd);
        return -1;
    }
    fd_ = fd;
    wholeEnd_ = static_cast<off_t>(kRecordFileHeaderSize);
    fileHeader_ = {};
    open_.store(true);
    return 0;
}

int MeetingRecorder::Close() {
    plat::LockGuard guard(lock_);
    if (!open_.load()) return -1;
    if (::lseek(fd_, 0, SEEK_SET) != 0) return -1;
    CloseFile();
    return 0;
}

// The caller holds lock_ and the file is open. The result of writing the header is ignored so that
// the descriptor is closed and the state reset in either case.
void MeetingRecorder::CloseFile() {
    auto bytes = EncodeRecordFileHeader(fileHeader_);
    iovec part{bytes.data(), bytes.size()};
    if (::lseek(fd_, 0, SEEK_SET) == 0) WriteAll(fd_, &part, 1);
    ::close(fd_);
    fd_ = -1;
    open_.store(false);
}

void MeetingRecorder::SetStopHandler(StopHandler handler) {
    plat::LockGuard guard(lock_);
    onStop_ = std::move(handler);
}

// Stays readable after the recording ends; the next successful Open resets it.
uint32_t MeetingRecorder::AudioCount() const {
    plat::LockGuard guard(lock_);
    return fileHeader_.audioCount;
}

uint32_t MeetingRecorder::VideoCount() const {
    plat::LockGuard guard(lock_);
    return fileHeader_.videoCount;
}

uint32_t MeetingRecorder::MainPlaceFlag(uint32_t user) {
    uint32_t main = MainUserId.load(std::memory_order_relaxed);
    // The test for 0 keeps user 0 from being flagged while nobody holds the main place.
    return main != 0 && user == main ? 1 : 0;
}

int MeetingRecorder::WriteRecord(const RecordHeader& header, const void* data, size_t length, Count count,
                                 size_t terminator) {
    static constexpr char kZeros[2] = {};
    // The header's length must already include the terminator, because nothing here adds it.
    if ((length > 0 && !data) || terminator > sizeof kZeros) return -1;
    StopHandler stopped;
    int error = 0;
    {
        plat::LockGuard guard(lock_);
        if (!open_.load()) return -1;
        RecordHeader h = header;
        // Taken under lock_, so the clock is read in the same order as the records are written.
        h.time = now_();
        auto head = EncodeRecordHeader(h);
        iovec parts[3] = {{head.data(), head.size()}, {}, {}};
        int used = 1;
        if (length > 0) parts[used++] = {const_cast<void*>(data), length};
        if (terminator > 0) parts[used++] = {const_cast<char*>(kZeros), terminator};
        if (WriteAll(fd_, parts, used)) {
            // Moves only after the whole record is written, so it marks the end of the last
            // complete one.
            wholeEnd_ += static_cast<off_t>(head.size() + length + terminator);
            if (count == Count::kAudio) ++fileHeader_.audioCount;
            if (count == Count::kVideo) ++fileHeader_.videoCount;
            return 0;
        }
        // A full disk (or any other write error): the part of the record that was written goes, so that
        // everything before it stays readable, and the recording ends here with its header.
        error = errno;
        // errno was saved first, since the calls from here on may overwrite it.
        const bool cut = ::ftruncate(fd_, wholeEnd_) == 0;
        static_cast<void>(cut);  // the header still tells a reader how many records are whole
        CloseFile();
        stopped = onStop_;
    }
    // Called from a copy after lock_ is released, so the handler does not run inside this
    // function's lock.
    if (stopped) stopped(error);
    return -1;
}

int MeetingRecorder::WriteEvent(uint32_t code, uint32_t user) {
    return WriteEventData(code, user, nullptr, 0);
}

int MeetingRecorder::WriteEventData(uint32_t code, uint32_t user, const void* data, size_t length) {
    if (length > UINT32_MAX) return -1;
    bool entryEvent = code == kEventUserEntered || code == kEventUserLeft;
    RecordHeader h{kRecordEvent, code, entryEvent ? 0 : MainPlaceFlag(user), static_cast<uint32_t>(length),
                   user,         0};
    // Other events, and entry records too short to reach the password field, are written
    // unchanged.
    if (!entryEvent || !data || length <= kUserRecordPasswordOffset)
        return WriteRecord(h, data, length, Count::kNone);
    // The user record of an entry or a leave: its password field stays out of the file.
    std::vector<uint8_t> record(static_cast<const uint8_t*>(data),
                                static_cast<const uint8_t*>(data) + length);
    // A record that ends inside the password field has just its existing part zeroed. The length
    // stays the same, so it still matches the header, and the caller's buffer is untouched.
    const size_t end = std::min(length, kUserRecordPasswordOffset + kUserRecordPasswordSize);
    std::fill(record.begin() + kUserRecordPasswordOffset, record.begin() + end, 0);
    return WriteRecord(h, record.data(), length, Count::kNone);
}

int MeetingRecorder::WriteToolData(uint32_t type, const void* data, size_t length) {
    if (length > kMaxMediaRecordPayload) return -1;
    // The tool's type serves as the record type itself; no user or main-place flag is stored.
    RecordHeader h{type, 0, 0, static_cast<uint32_t>(length), 0, 0};
    return WriteRecord(h, data, length, Count::kNone);
}

int MeetingRecorder::WriteVideo(uint32_t user, const void* data, size_t length) {
    if (length > kMaxMediaRecordPayload) return -1;
    RecordHeader h{kRecordVideo, kVideoSubType, MainPlaceFlag(user), static_cast<uint32_t>(length), user, 0};
    return WriteRecord(h, data, length, Count::kVideo);
}

int MeetingRecorder::WriteMainVideo(uint32_t user, const void* data, size_t length) {
    if (length > kMaxMediaRecordPayload) return -1;
    // The flag is fixed at 1, since the caller already knows the packet came from the main place;
    // WriteVideo compares with MainUserId instead.
    RecordHeader h{kRecordVideo, kVideoSubType, 1, static_cast<uint32_t>(length), user, 0};
    return WriteRecord(h, data, length, Count::kVideo);
}

int MeetingRecorder::WriteAudio(uint32_t user, const void* data, size_t length) {
    if (length > kMaxMediaRecordPayload) return -1;
    RecordHeader h{kRecordAudio, 0, MainPlaceFlag(user), static_cast<uint32_t>(length), user, 0};
    return WriteRecord(h, data, length, Count::kAudio);
}

int MeetingRecorder::WriteText(std::string_view text) {
    // The stored length counts the closing zero, so "abc" is recorded as 4 bytes. A size of
    // UINT32_MAX would wrap to 0 when one is added.
    if (text.size() >= UINT32_MAX) return -1;
    RecordHeader h{kRecordText, kTextNarrow, 0, static_cast<uint32_t>(text.size() + 1), 0, 0};
    return WriteRecord(h, text.data(), text.size(), Count::kNone, 1);
}

int MeetingRecorder::WriteTextW(std::wstring_view text) {
    // Saves the conversion when nothing is being recorded; WriteRecord checks again under lock_.
    if (IsStopped()) return -1;
    // A code point UTF-16 cannot hold (a lone surrogate, beyond U+10FFFF) is stored as U+FFFD.
    std::string_view wide(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    auto units = plat::ConvertEncodingReplacing("WCHAR_T", "UTF-16LE", wide, "\xFD\xFF", sizeof(wchar_t));
    // Leaves room for the two-byte terminator: "Hi" becomes 4 bytes of UTF-16 and is stored with
    // length 6.
    if (!units || units->size() > UINT32_MAX - 2) return -1;
    RecordHeader h{kRecordText, kTextWide, 0, static_cast<uint32_t>(units->size() + 2), 0, 0};
    return WriteRecord(h, units->data(), units->size(), Count::kNone, 2);
}
