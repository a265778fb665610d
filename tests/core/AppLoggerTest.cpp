/*
 * Checks the logger's line format, its level filter, scope tracing and the file sink. The format
 * tests build a logger around a sink that appends to a string, with a fixed time and thread id, so
 * that whole lines can be compared byte by byte. The file tests work in folders under the
 * temporary directory that carry the process id in their names and are removed at the end.
 */
#include "base/AppLogger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sys/RegistryStore.h"

namespace {

// The logger takes ownership of its sink, so the sink writes to a string and a counter that belong
// to the test, which can then read them at any moment. Both must outlive the logger.
struct MemorySink : LogSink {
    std::string* out;
    int* flushes;
    MemorySink(std::string* o, int* f) : out(o), flushes(f) {}
    void Write(const char* line, size_t length) override { out->append(line, length); }
    void Flush() override { ++*flushes; }
};

// With these arguments level 4 is written and level 5 dropped. The time {9, 5, 3, 7} prints as
// 09:05:03:7, the last part without padding, and the thread id in hex.
AppLogger FixedLogger(std::string* out, int* flushes) {
    return AppLogger(
        std::make_unique<MemorySink>(out, flushes), 4, true,
        [] {
            return LogTime{9, 5, 3, 7};
        },
        [] { return 0x1a4u; });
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
        // The result is 0 for the dropped line as well, so it does not tell whether anything was
        // written.
        EXPECT_EQ(log.Write(c.text, c.level), 0);
        EXPECT_EQ(out, c.line) << "level " << c.level;
    }
    // One flush for each of the four lines written; the dropped one adds none.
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
    // The CR LF counts toward kMaxLine: the text is cut early enough to leave room for it, so a
    // cut line still ends properly.
    EXPECT_EQ(out.size(), static_cast<size_t>(AppLogger::kMaxLine));
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
}

TEST(AppLogger, ScopeTracerLogsEnterAndLeave) {
    std::string out;
    int flushes = 0;
    AppLogger log = FixedLogger(&out, &flushes);
    { ScopeTracer trace(&log, "cap"); }
    // The constructor logs the first line and the destructor, at the closing brace, the second.
    EXPECT_EQ(out,
              "cap enter\t\t\t\t--09:05:03:7,Thread:0x1a4\r\n"
              "cap leave\t\t\t\t--09:05:03:7,Thread:0x1a4\r\n");
    { ScopeTracer nothing(nullptr, "cap"); }  // must not crash or write
}

TEST(AppLogger, FileSinkAppendsAcrossRunsAndUnopenableFileIsSilent) {
    auto dir = std::filesystem::temp_directory_path() / ("applogger-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = (dir / "log.txt").string();
    // Each round destroys its logger before the next one opens the same path, as two runs of the
    // program would.
    for (int run = 0; run < 2; ++run) {
        AppLogger log(std::make_unique<FileLogSink>(path), 4, true);
        log.Write("app start.", 3);
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    EXPECT_EQ(text.find("app start."), 0u);
    // "app start." is 10 characters long, so searching from 10 skips the first run's text. A
    // second match exists only if the file was appended to and not truncated.
    EXPECT_NE(text.find("app start.", 10), std::string::npos);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);

    // The folder "missing" is never made, so the open fails; the logger must still accept lines
    // and return 0.
    AppLogger broken(std::make_unique<FileLogSink>((dir / "missing" / "log.txt").string()), 4, true);
    EXPECT_EQ(broken.Write("lost", 0), 0);
    std::filesystem::remove_all(dir);
}

TEST(AppLogger, FileSinkFollowsNoLinkBlocksOnNoFifoAndMakesTheFilePrivate) {
    namespace fs = std::filesystem;
    auto dir = fs::temp_directory_path() / ("applogger-files-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left; mkfifo below fails on a name
    // that exists.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // An existing log readable by others becomes private.
    const fs::path wide = dir / "wide.txt";
    std::ofstream(wide) << "old\n";
    fs::permissions(wide, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    {
        FileLogSink sink(wide.string());
        EXPECT_TRUE(sink.IsOpen());
    }
    // Opening alone narrows the mode, as nothing has been written. Exactly 0600 is expected, so
    // the owner's execute bit from owner_all goes too.
    EXPECT_EQ(fs::status(wide).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // A link named log.txt is not followed: its target stays untouched.
    const fs::path target = dir / "elsewhere.txt";
    std::ofstream(target) << "keep\n";
    fs::create_symlink(target, dir / "log.txt");
    {
        AppLogger log(std::make_unique<FileLogSink>((dir / "log.txt").string()), 4, true);
        log.Write("through the link", 0);
    }
    std::ifstream in(target);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "keep");
    // A second line in the target would mean that the log text went through the link.
    EXPECT_FALSE(std::getline(in, first));
    // A FIFO in its place is refused at once (a blocking open would hang this test).
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    FileLogSink fifo((dir / "fifo.txt").string());
    EXPECT_FALSE(fifo.IsOpen());
    fs::remove_all(dir);
}

TEST(AppLoggerDeathTest, WithoutADataFolderNothingIsWrittenToTheWorkingDirectory) {
    namespace fs = std::filesystem;
    auto dir = fs::temp_directory_path() / ("applogger-cwd-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "plain-file") << "x";
    // The block runs in a child process, so the changed environment and working directory never
    // reach the other tests. Exit code 3 tells a failed chdir from the expected 0, and "no data
    // folder" has to appear on the child's standard error.
    EXPECT_EXIT(
        {
            // A data folder below a plain file cannot be made.
            ::setenv("PARLEVO_HOME", (dir / "plain-file" / "home").c_str(), 1);
            if (::chdir(dir.c_str()) != 0) std::_Exit(3);
            AppLogger::Instance().Write("where does this go", 0);
            plat::RegistryStore::Instance().Save();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "no data folder");
    // Nothing but what the test put there: no log, no registry, no temporary file.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"plain-file"});
    fs::remove_all(dir);
}

}  // namespace
