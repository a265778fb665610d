/*
 * Lists files by mask from a scratch folder and checks the order, the bounds of GetAt and the
 * result when nothing matches. SetUp empties the folder before each test, so only files made by
 * that test can appear.
 */
#include "base/FileNameList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sys/Paths.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Listed(const FileNameList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.GetAt(i));
    return out;
}

class FileNameListTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = (plat::DataFolder() / "CPDown").string();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void File(const std::string& name) { std::ofstream(fs::path(dir_) / name) << "x"; }
    std::string dir_;
};

TEST_F(FileNameListTest, ShorterFirstThenByBytes) {
    // "ppt" has no dot, so "*.ppt" passes it over, while "*.*" below accepts it.
    for (const char* name : {"c.ppt", "bb.ppt", "a.ppt", "B.PPT", "notes.txt", "ppt"}) File(name);
    fs::create_directory(fs::path(dir_) / "folder.ppt");  // folders are not listed
    FileNameList list;
    ASSERT_EQ(list.List(dir_.c_str(), "*.ppt"), 1);
    // Upper case sorts before lower case at equal length, as 'B' is 0x42 and 'a' is 0x61; bb.ppt
    // is longer and comes last.
    EXPECT_EQ(Listed(list), (std::vector<std::string>{dir_ + "/B.PPT", dir_ + "/a.ppt", dir_ + "/c.ppt",
                                                      dir_ + "/bb.ppt"}));
    EXPECT_EQ(list.GetAt(list.Count()), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);

    // A second listing replaces the first; "*.*" takes names without a dot too.
    ASSERT_EQ(list.List((dir_ + "/").c_str(), "*.*"), 1);
    EXPECT_EQ(list.Count(), 6);
    // The folder was given with a trailing slash, yet the path holds just one.
    EXPECT_EQ(std::string(list.GetAt(0)), dir_ + "/ppt");
    // '?' stands for exactly one character, so notes.txt does not match.
    ASSERT_EQ(list.List(dir_.c_str(), "?.txt"), 0);
}

TEST_F(FileNameListTest, NothingFoundEmptiesTheListAndSaysSo) {
    File("a.ppt");
    FileNameList list;
    // Fills the list first, so that the zero count in the first case shows the old entries were
    // dropped.
    ASSERT_EQ(list.List(dir_.c_str(), "*.ppt"), 1);
    struct Case {
        std::string folder;
        const char* mask;
    } cases[] = {{dir_, "*.doc"}, {dir_ + "/missing", "*.ppt"}, {dir_, "../*"}};
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(list.List(c.folder.c_str(), c.mask), 0) << c.folder << " " << c.mask;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Invalid File Handle. GetLastError reports 2\n");
        EXPECT_EQ(list.Count(), 0);
    }
}

}  // namespace
