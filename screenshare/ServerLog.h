#pragma once
// The screen-sharing server's diagnostic log: one process-wide instance, levelled printf-style lines that
// go to standard error (the "debugger" output), standard output (the console) and/or a file, each switched
// by a bit of the mode. The program keeps the mode at 0, so nothing is written.
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

class ServerLog {
public:
    enum : int { kToDebugger = 1, kToFile = 2, kToConsole = 4 };
    static constexpr int kMaxMessage = 1022;
    using TimeSource = std::function<time_t()>;

    // The instance every part of the server writes to: mode 0, level 1, "ScrShare.log", no append.
    static ServerLog& Instance();

    // A relative file name lives in the data folder. The time source is for tests.
    ServerLog(int mode, int level, const char* fileName, bool append, TimeSource time = {});
    virtual ~ServerLog();
    ServerLog(const ServerLog&) = delete;
    ServerLog& operator=(const ServerLog&) = delete;

    // Writes when level is not above the log's level. Safe from any thread.
    void WriteLine(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Switches the three outputs from the mode bits; the file is opened or closed to match.
    void SetOutputs(int mode);
    // Closes the file, keeps the name and append flag, and reopens when file output is on.
    void SetLogFile(const char* fileName, bool append);
    void SetLevel(int level);

    int Level() const;
    int Mode() const;
    std::string FilePath() const;

private:
    bool OpenFile();
    void CloseFile();
    void Emit(const char* text, size_t length);
    void WriteMessage(int level, const char* text);

    mutable std::recursive_mutex lock_;
    bool toFile_ = false;
    bool toDebugger_ = false;
    bool toConsole_ = false;
    int level_;
    int mode_ = 0;
    int fd_ = -1;
    std::string fileName_;
    bool append_ = false;
    time_t lastStamp_ = 0;
    TimeSource time_;
};

// Writes one line that starts with the module's name and " : " and ends with a line feed.
#define SCR_LOG(level, module, format, ...) \
    ServerLog::Instance().WriteLine(level, "%s : " format "\n", module __VA_OPT__(, ) __VA_ARGS__)
