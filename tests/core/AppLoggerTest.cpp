#include "base/AppLogger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

struct MemorySink : LogSink {
    std::string* out;
    int* flushes;
    MemorySink(std::string* o, int* f) : out(o), flushes(f) {}
    void Write(const char* line, size_t length) override { out->append(line, length); }
    void Flush() override { ++*flushes; }
};

AppLogger FixedLogger(std::string* out, int* flushes) {
    return AppLogger(std::make_unique<MemorySink>(out, flushes), 4, true,
                     [] { return LogTime{9, 5, 3, 7}; }, [] { return 0x1a4u; });
}

TEST(AppLogger, LinesAreByteExact) {
    std::string out;
    int flushes = 0;
    AppLogger log = FixedLogger(&out, &flushes);
    struct Case {
        int level;
        const char* text;
        const char* line;
    // clang-format off
    } cases[] = {
        {0, "boom", "error:boom\t\t\t\t--09:05:03:7,Thread:0x1a4\r\n"},
        {1, "careful", "warning:careful\t\t\t\t--09:05:03:7,Thread:0x1a4\r\n"},
        {2, "two", "two\t\t\t\t--09:05:03:7,Thread:0x1a4\r\n"},
        {4, "four", "four\t\t\t\t--09:05:03:7,Thread:0x1a4\r\n"},
        {5, "dropped", ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        out.clear();
        EXPECT_EQ(log.Write(c.text, c.level), 0);
        EXPECT_EQ(out, c.line) << "level " << c.level;
    }
    EXPECT_EQ(flushes, 4);
}

TEST(AppLogger, PrintfWritesAtLevelThreeAndLongLinesAreCut) {
    std::string out;
    int flushes = 0;
    AppLogger log = FixedLogger(&out, &flushes);
    log.Printf("end modal,result:%d", -1);
    EXPECT_EQ(out, "end modal,result:-1\t\t\t\t--09:05:03:7,Thread:0x1a4\r\n");

    out.clear();
    std::string huge(20000, 'x');
    log.Write(huge.c_str(), 3);
    EXPECT_EQ(out.size(), static_cast<size_t>(AppLogger::kMaxLine));
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
}

TEST(AppLogger, ScopeTracerLogsEnterAndLeave) {
    std::string out;
    int flushes = 0;
    AppLogger log = FixedLogger(&out, &flushes);
    { ScopeTracer trace(&log, "cap"); }
    EXPECT_EQ(out,
              "cap enter\t\t\t\t--09:05:03:7,Thread:0x1a4\r\n"
              "cap leave\t\t\t\t--09:05:03:7,Thread:0x1a4\r\n");
    { ScopeTracer nothing(nullptr, "cap"); }  // must not crash or write
}

TEST(AppLogger, FileSinkAppendsAcrossRunsAndUnopenableFileIsSilent) {
    auto dir = std::filesystem::temp_directory_path() / ("applogger-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = (dir / "log.txt").string();
    for (int run = 0; run < 2; ++run) {
        AppLogger log(std::make_unique<FileLogSink>(path), 4, true);
        log.Write("app start.", 3);
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    EXPECT_EQ(text.find("app start."), 0u);
    EXPECT_NE(text.find("app start.", 10), std::string::npos);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);

    AppLogger broken(std::make_unique<FileLogSink>((dir / "missing" / "log.txt").string()), 4, true);
    EXPECT_EQ(broken.Write("lost", 0), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
