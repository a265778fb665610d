/*
 * Filters lines by level and copies them to whichever of standard error, standard output and a
 * file are switched on. WriteLine formats, WriteMessage adds the time stamp and line ending, and
 * Emit does the output; a file that cannot be opened is reported through WriteMessage too. The
 * private methods take no lock themselves and rely on the caller holding it. The lock is recursive
 * because OpenFile, run under it, calls FilePath, which takes it again.
 */
#include "ServerLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>

#include "sys/Paths.h"

namespace {

// A write may take only part of the data, so the loop goes on from where it stopped. An
// interrupted call is repeated; another error drops the rest quietly.
void WriteAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

}  // namespace

ServerLog& ServerLog::Instance() {
    static ServerLog log(0, 1, "ScrShare.log", false);
    return log;
}

ServerLog::ServerLog(int mode, int level, const char* fileName, bool append, TimeSource time)
    : level_(level), time_(time ? std::move(time) : TimeSource([] { return ::time(nullptr); })) {
    // The name is set while toFile_ is still false, so the file is opened once, by SetOutputs, and
    // only when the mode asks for it.
    SetLogFile(fileName, append);
    SetOutputs(mode);
}

ServerLog::~ServerLog() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CloseFile();
}

int ServerLog::Level() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return level_;
}

int ServerLog::Mode() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return mode_;
}

void ServerLog::SetLevel(int level) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    level_ = level;
}

std::string ServerLog::FilePath() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (fileName_.empty()) return {};
    std::filesystem::path p(fileName_);
    if (p.is_relative()) {
        std::filesystem::path folder = plat::DataFolder();
        if (folder.empty()) return {};  // no file in whatever the working directory is
        p = folder / p;
    }
    return p.string();
}

void ServerLog::SetOutputs(int mode) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    mode_ = mode;
    toDebugger_ = (mode & kToDebugger) != 0;
    toConsole_ = (mode & kToConsole) != 0;
    bool wantFile = (mode & kToFile) != 0;
    if (!wantFile) {
        toFile_ = false;
        CloseFile();
    } else {
        toFile_ = true;
        // A file that is already open stays open; reopening it without append would cut off what
        // was logged.
        if (fd_ < 0) OpenFile();
    }
}

void ServerLog::SetLogFile(const char* fileName, bool append) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CloseFile();
    fileName_ = fileName ? fileName : "";
    append_ = append;
    if (toFile_) OpenFile();
}

void ServerLog::CloseFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool ServerLog::OpenFile() {
    if (fileName_.empty()) {
        // Switches to standard error first, so that the message below has somewhere to go.
        toDebugger_ = true;
        toFile_ = false;
        WriteMessage(0, "Error opening log file\n");
        return false;
    }
    std::string path = FilePath();
    // Keeps one earlier log: ScrShare.log becomes ScrShare.log.bak, replacing the previous backup,
    // before O_TRUNC could empty it.
    if (!append_) {
        std::string backup = path + ".bak";
        ::unlink(backup.c_str());
        ::rename(path.c_str(), backup.c_str());
    }
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append_ ? O_APPEND : O_TRUNC);
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
        toDebugger_ = true;
        toFile_ = false;
        std::string message = "Error opening log file " + path + "\n";
        WriteMessage(0, message.substr(0, kMaxMessage).c_str());
        return false;
    }
    fd_ = fd;
    return true;
}

void ServerLog::Emit(const char* text, size_t length) {
    if (toDebugger_) WriteAll(STDERR_FILENO, text, length);
    if (toConsole_) WriteAll(STDOUT_FILENO, text, length);
    if (toFile_ && fd_ >= 0) WriteAll(fd_, text, length);
}

void ServerLog::WriteLine(int level, const char* format, ...) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (level > level_ || !(toDebugger_ || toConsole_ || (toFile_ && fd_ >= 0))) return;
    char buffer[kMaxMessage + 1];
    va_list args;
    va_start(args, format);
    // Longer text is cut to kMaxMessage characters, which also loses its final line feed.
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    WriteMessage(level, buffer);
}

// Writes one message of at most kMaxMessage characters, preceded by a time stamp when the second changed;
// a final line feed becomes carriage return and line feed.
void ServerLog::WriteMessage(int level, const char* text) {
    if (level > level_) return;
    time_t now = time_();
    if (now != lastStamp_) {
        lastStamp_ = now;
        char stamp[64];
        if (ctime_r(&now, stamp)) {
            // ctime_r gives 24 characters, a line feed and a zero; the last two are overwritten,
            // leaving 26 bytes without a terminator.
            std::memcpy(stamp + 24, "\r\n", 2);
            Emit(stamp, 26);
        }
    }
    // Leaves room for the added carriage return: a full message of 1022 characters grows to 1023.
    char buffer[kMaxMessage + 2];
    size_t length = strnlen(text, kMaxMessage);
    std::memcpy(buffer, text, length);
    if (length > 0 && buffer[length - 1] == '\n') {
        buffer[length - 1] = '\r';
        buffer[length++] = '\n';
    }
    Emit(buffer, length);
}
