/*
 * Turns log texts into finished lines and appends them to a file. An entry passes the level check
 * in Write, is laid out by FormatLine, goes to the sink and is flushed if the logger was built
 * that way; Printf and ScopeTracer feed the same path at level 3. Failures stay silent: a sink
 * without an open file ignores writes, and the logger's calls return 0 regardless.
 */
#include "base/AppLogger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "sys/Paths.h"
#include "sys/Thread.h"

FileLogSink::FileLogSink(const std::string& path) {
    // Never through a link or into a FIFO; private like the program's other files.
    if (!path.empty()) fd_ = plat::OpenPrivateFile(path, O_WRONLY | O_CREAT | O_APPEND);
}

FileLogSink::~FileLogSink() {
    if (fd_ >= 0) ::close(fd_);
}

void FileLogSink::Write(const char* line, size_t length) {
    if (fd_ < 0) return;
    // O_APPEND makes each write land whole at the end, so lines of different threads never interleave.
    while (length > 0) {
        // write may accept fewer bytes than asked, so the loop moves on by n and sends the rest.
        // An interrupted call is repeated; any other error gives up the remainder of the line.
        ssize_t n = ::write(fd_, line, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        line += n;
        length -= static_cast<size_t>(n);
    }
}

void FileLogSink::Flush() {
    // fdatasync waits until the data has reached the storage device, so with flushing on each
    // written entry pays for that wait.
    if (fd_ >= 0) ::fdatasync(fd_);
}

namespace {

LogTime LocalNow() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    // localtime_r fills the caller's own tm, so threads logging at once do not share a result
    // buffer.
    localtime_r(&t, &tm);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return LogTime{static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min),
                   static_cast<unsigned>(tm.tm_sec), static_cast<unsigned>(ms)};
}

}  // namespace

AppLogger& AppLogger::Instance() {
    // C++ lets one thread initialise a function-local static while others wait, so racing first
    // calls still produce one logger.
    static AppLogger instance = [] {
        std::filesystem::path folder = plat::DataFolder();
        if (folder.empty()) {
            // Never into whatever the working directory happens to be.
            std::fprintf(stderr,
                         "parlevo: no data folder could be found or made ($PARLEVO_HOME, $XDG_CONFIG_HOME or "
                         "$HOME/.config/parlevo); log.txt is not written\n");
            // The empty path leaves the sink's descriptor at -1, which makes its Write and Flush
            // return at once.
            return AppLogger(std::make_unique<FileLogSink>(std::string()), 4, true);
        }
        return AppLogger(std::make_unique<FileLogSink>((folder / "log.txt").string()), 4, true);
    }();
    return instance;
}

// Empty time and threadId functions are replaced by the real clock and thread id here, because
// FormatLine calls both without a check and calling an empty std::function throws.
AppLogger::AppLogger(std::unique_ptr<LogSink> sink, int maxLevel, bool flushEachEntry, TimeSource time,
                     ThreadIdSource threadId)
    : sink_(std::move(sink)),
      maxLevel_(maxLevel),
      flush_(flushEachEntry),
      time_(time ? std::move(time) : TimeSource(LocalNow)),
      threadId_(threadId ? std::move(threadId) : ThreadIdSource(plat::CurrentThreadId)) {}

std::string AppLogger::FormatLine(const char* text, int level) const {
    const char* prefix = level == 0 ? "error:" : level == 1 ? "warning:" : "";
    LogTime t = time_();
    char tail[96];
    // Even with the largest 32-bit value in every field the tail takes 69 characters, so it fits
    // and tailLen is its true length.
    int tailLen = std::snprintf(tail, sizeof tail, "\t\t\t\t--%02u:%02u:%02u:%u,Thread:0x%x\r\n", t.hours,
                                t.minutes, t.seconds, t.milliseconds, threadId_());
    std::string line = prefix;
    line += text ? text : "";
    // A line is at most kMaxLine characters: an over-long text is cut, the time and thread stay.
    size_t room = static_cast<size_t>(kMaxLine - tailLen);
    // The prefix counts towards the room: a 32-character tail leaves 8191 - 32 = 8159 characters
    // for prefix and text.
    if (line.size() > room) line.resize(room);
    line.append(tail, static_cast<size_t>(tailLen));
    return line;
}

int AppLogger::Write(const char* text, int level) {
    if (level > maxLevel_ || !sink_) return 0;
    std::string line = FormatLine(text, level);
    sink_->Write(line.data(), line.size());
    if (flush_) sink_->Flush();
    return 0;
}

int AppLogger::Printf(const char* format, ...) {
    char buffer[kMaxLine + 1];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text at kMaxLine characters; FormatLine then shortens it further to make
    // room for the tail.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return Write(buffer, 3);
}

// A null logger turns tracing off. Otherwise the logger must outlive the tracer, whose destructor
// writes through the same pointer.
ScopeTracer::ScopeTracer(AppLogger* logger, std::string name) : name_(std::move(name)), logger_(logger) {
    if (logger_) logger_->Write((name_ + " enter").c_str(), 3);
}

ScopeTracer::~ScopeTracer() {
    if (logger_) logger_->Write((name_ + " leave").c_str(), 3);
}
