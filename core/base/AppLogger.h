#pragma once
// The program's diagnostic log "log.txt": one line per entry with a level prefix, the local time and the
// writing thread's id. A process-wide singleton created on first use; ScopeTracer logs a block's entry
// and exit.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Where log lines go.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const char* line, size_t length) = 0;
    virtual void Flush() = 0;
};

// Appends to a file (created 0600 when missing, made 0600 otherwise; never through a symbolic link, never
// a FIFO or other non-regular file). A file that cannot be opened (or an empty path) makes every write a
// no-op, so logging is silently off.
class FileLogSink final : public LogSink {
public:
    explicit FileLogSink(const std::string& path);
    ~FileLogSink() override;
    void Write(const char* line, size_t length) override;
    void Flush() override;
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

struct LogTime {
    unsigned hours, minutes, seconds, milliseconds;
};

class AppLogger {
public:
    static constexpr int kMaxLine = 8191;

    using TimeSource = std::function<LogTime()>;
    using ThreadIdSource = std::function<uint32_t()>;

    // The singleton: "log.txt" in the data folder, level 4, every line flushed. Without a data folder
    // nothing is written (an error line on the standard error says so).
    static AppLogger& Instance();

    // For tests and other logs: any sink, level and flushing; the clock and thread id can be injected.
    AppLogger(std::unique_ptr<LogSink> sink, int maxLevel, bool flushEachEntry, TimeSource time = {},
              ThreadIdSource threadId = {});

    // Writes one line when level <= the maximum level. Always 0.
    int Write(const char* text, int level);
    // printf-style text, written at level 3. Always 0.
    int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The line as Write would produce it (without writing it).
    std::string FormatLine(const char* text, int level) const;

private:
    std::unique_ptr<LogSink> sink_;
    int maxLevel_;
    bool flush_;
    TimeSource time_;
    ThreadIdSource threadId_;
};

class ScopeTracer {
public:
    ScopeTracer(AppLogger* logger, std::string name);
    ~ScopeTracer();
    ScopeTracer(const ScopeTracer&) = delete;
    ScopeTracer& operator=(const ScopeTracer&) = delete;

private:
    std::string name_;
    AppLogger* logger_;
};
