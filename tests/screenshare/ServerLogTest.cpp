/*
 * Runs the server log against real files in the data folder and checks what ends up on disk. Each
 * test builds a log with its own outputs, level and file name, writes through it, and reads the
 * file back as raw bytes. Most reads come after the log's scope has ended, so that the file is
 * complete by then. An injected clock keeps the time stamps predictable.
 */
#include "ServerLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sys/Paths.h"

namespace {

// Binary mode keeps "\r\n" as written; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// Level 100 is passed in, yet the log reports level 1.
TEST(ServerLog, ModeZeroWritesNothingAndCreatesNoFile) {
    ServerLog log(0, 100, "quiet.log", false);
    log.WriteLine(0, "scrServer : hello\n");
    EXPECT_FALSE(std::filesystem::exists(log.FilePath()));
    EXPECT_EQ(ServerLog::Instance().Mode(), 0);
    EXPECT_EQ(ServerLog::Instance().Level(), 1);
}

// Five line ends: a stamp, "one" and "two" in the first second, then a second stamp and "three"
// once the clock moves on. Level 10 lies above the limit of 9 and is dropped.
TEST(ServerLog, StampsOncePerSecondFiltersByLevelAndEndsLinesWithCrLf) {
    time_t now = 1700000000;
    {
        ServerLog log(ServerLog::kToFile, 9, "stamps.log", false, [&] { return now; });
        log.WriteLine(9, "scrClient : one %d\n", 1);
        log.WriteLine(10, "scrClient : too detailed\n");
        log.WriteLine(0, "scrClient : two\n");
        now += 1;
        log.WriteLine(4, "scrClient : three\n");
    }
    std::string text = ReadAll((plat::DataFolder() / "stamps.log").string());
    EXPECT_EQ(CountOf(text, "\r\n"), 5u);
    EXPECT_EQ(CountOf(text, "2023\r\n"), 2u);  // two stamp lines
    EXPECT_NE(text.find("scrClient : one 1\r\nscrClient : two\r\n"), std::string::npos);
    EXPECT_EQ(text.find("too detailed"), std::string::npos);
    EXPECT_NE(text.find("scrClient : three\r\n"), std::string::npos);
}

TEST(ServerLog, LongMessagesAreCutTo1022Characters) {
    std::string path;
    {
        ServerLog log(ServerLog::kToFile, 1, "long.log", false, [] { return time_t(5); });
        path = log.FilePath();
        std::string body(3000, 'x');
        log.WriteLine(1, "%s\n", body.c_str());
    }
    std::string text = ReadAll(path);
    // The first line is the stamp. What follows it is exactly kMaxMessage characters, so the cut
    // also takes the message's own line end.
    size_t stampEnd = text.find("\r\n") + 2;
    EXPECT_EQ(text.size() - stampEnd, size_t(ServerLog::kMaxMessage));
}

TEST(ServerLog, FileOutputWithTheDefaultNameKeepsThePreviousFileAsBackup) {
    const std::string path = (plat::DataFolder() / "ScrShare.log").string();
    {
        std::ofstream old(path);
        old << "previous run\n";
    }
    {
        ServerLog log(0, 1, "ScrShare.log", false);
        EXPECT_EQ(log.FilePath(), path);
        // The log starts with no outputs, and turning the file on here must not lose the text of
        // the previous run.
        log.SetOutputs(ServerLog::kToFile);
        log.WriteLine(1, "scrServer : new run\n");
        log.SetOutputs(0);
        log.WriteLine(1, "scrServer : after closing\n");
    }
    EXPECT_EQ(ReadAll(path + ".bak"), "previous run\n");
    std::string text = ReadAll(path);
    EXPECT_NE(text.find("scrServer : new run\r\n"), std::string::npos);
    EXPECT_EQ(text.find("after closing"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);
}
