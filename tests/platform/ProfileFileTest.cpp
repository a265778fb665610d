/*
 * Checks INI text handling at two levels: parsing and editing in memory, then the file on disk
 * behind it. The text tests feed literal strings in and compare the whole resulting text, so a
 * stray blank or line break counts as a failure. The file tests share one path in the data folder,
 * which is cleared before each of them. They look at the bytes, mode and size left on disk as well
 * as at what the class returns.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sys/Paths.h"
#include "sys/ProfileFile.h"

namespace {

namespace fs = std::filesystem;

// Reads raw bytes, so line ends compare exactly; a file that can't be opened gives an empty
// string.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the text is on file before the
// caller goes on.
void Put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

class ProfileFileTest : public ::testing::Test {
protected:
    fs::path path_ = plat::DataFolder() / "profile.ini";
    // Also clears what an earlier test left behind, such as the oversized file.
    void SetUp() override { fs::remove(path_); }
};

TEST(ProfileText, ReadsSectionsKeysAndValuesLikeAProfileService) {
    plat::ProfileText text(
        "top=ignored\r\n"
        "[First]\r\n"
        "; a comment=not a key\r\n"
        "  Name = Value with blanks  \r\n"
        "Quoted=\"  kept  \"\r\n"
        "name=second wins not\r\n"
        "novalue\r\n"
        "Empty=\r\n"
        "[ Second ]\n"
        "A=1\n"
        "[first]\n"
        "B=2");
    // Lookup ignores case but listing doesn't merge: both spellings appear as written, and the
    // blanks inside "[ Second ]" are trimmed.
    EXPECT_EQ(text.SectionNames(), (std::vector<std::string>{"First", "Second", "first"}));
    // "novalue" has no equals sign and so is no key, while the duplicate "name" is still listed.
    EXPECT_EQ(text.KeyNames("FIRST"), (std::vector<std::string>{"Name", "Quoted", "name", "Empty"}));
    EXPECT_EQ(text.Value("first", "NAME"), "Value with blanks");  // case-blind, first key wins
    EXPECT_EQ(text.Value("First", "Quoted"), "  kept  ");
    // A key that is present with nothing after the equals sign beats the default.
    EXPECT_EQ(text.Value("First", "Empty", "dflt"), "");
    EXPECT_EQ(text.Value("First", "B", "dflt"), "dflt");  // only the first [first] section counts
    EXPECT_EQ(text.Value("Second", "A"), "1");
    EXPECT_EQ(text.Value("Missing", "A", "dflt"), "dflt");
    EXPECT_EQ(text.Value("First", "top", "dflt"), "dflt");  // keys before any section belong nowhere
    EXPECT_TRUE(text.KeyNames("Missing").empty());
}

TEST(ProfileText, SetChangesOneLineAndKeepsTheRest) {
    const std::string original = "; head\r\n[A]\r\nx = 1 \r\n\r\n[B]\r\ny=2\r\n";
    struct Case {
        const char *section, *key, *value, *expected;
        // clang-format off
    } cases[] = {
        {"a", "X", "9", "; head\r\n[A]\r\nx =9\r\n\r\n[B]\r\ny=2\r\n"},         // replaced in place
        {"A", "z", "3", "; head\r\n[A]\r\nx = 1 \r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},  // after the last key
        {"C", "k", "v", "; head\r\n[A]\r\nx = 1 \r\n\r\n[B]\r\ny=2\r\n[C]\r\nk=v\r\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so edits don't add up.
        plat::ProfileText text(original);
        ASSERT_TRUE(text.Set(c.section, c.key, c.value)) << c.key;
        // A replacement keeps the line up to its equals sign, so "x = 1 " becomes "x =9". Added
        // lines take the line ends already in use, CRLF here.
        EXPECT_EQ(text.Text(), c.expected) << c.key;
    }
    // Without a final line break the added lines still start on a line of their own.
    plat::ProfileText noBreak("[A]\nx=1");
    ASSERT_TRUE(noBreak.Set("A", "y", "2"));
    EXPECT_EQ(noBreak.Text(), "[A]\nx=1\ny=2\n");
}

TEST(ProfileText, SetRefusesNamesAndValuesThatWouldForgeLines) {
    plat::ProfileText text("[A]\nx=1\n");
    EXPECT_FALSE(text.Set("A", "x", "1\n[B]\ny=2"));
    EXPECT_FALSE(text.Set("A", "x\r", "1"));
    EXPECT_FALSE(text.Set("A", "k=v", "1"));
    EXPECT_FALSE(text.Set("A]x", "k", "1"));
    EXPECT_FALSE(text.Set("", "k", "1"));
    EXPECT_FALSE(text.Set("A", " ", "1"));
    // One object takes all the refused calls, so this also shows that none of them left a partial
    // edit.
    EXPECT_EQ(text.Text(), "[A]\nx=1\n");
}

TEST_F(ProfileFileTest, MissingFileReadsEmptyAndAWriteCreatesAPrivateFile) {
    plat::ProfileFile file(path_.string());
    EXPECT_TRUE(file.SectionNames().empty());
    EXPECT_EQ(file.Value("A", "x", "d"), "d");
    ASSERT_TRUE(file.Write("A", "x", "1"));
    EXPECT_EQ(Slurp(path_), "[A]\nx=1\n");
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ProfileFileTest, WriteKeepsEveryOtherLineOfTheFile) {
    Put(path_, "# kept\n[EVI-D100]\nAddress=1\nPos1=00000000\nPos2=00100000\n[PELCO-D]\nAddress=01\n");
    plat::ProfileFile file(path_.string());
    ASSERT_TRUE(file.Write("EVI-D100", "Pos1", "0028FFF0"));
    EXPECT_EQ(Slurp(path_),
              "# kept\n[EVI-D100]\nAddress=1\nPos1=0028FFF0\nPos2=00100000\n[PELCO-D]\nAddress=01\n");
    EXPECT_EQ(file.Value("evi-d100", "pos1"), "0028FFF0");  // read anew, nothing cached
}

TEST_F(ProfileFileTest, UnreadableFileIsNeverReplaced) {
    // A folder where the file should be, and a file above the size limit.
    fs::create_directory(path_);
    plat::ProfileFile dir(path_.string());
    EXPECT_FALSE(dir.Write("A", "x", "1"));
    EXPECT_TRUE(fs::is_directory(path_));
    // This overload throws on a folder that isn't empty, so the refused write must have left
    // nothing inside.
    fs::remove(path_);

    // The section and key take 8 bytes, putting the file 8 bytes over the limit.
    std::string big = "[A]\nx=1\n" + std::string(plat::ProfileFile::kMaxBytes, ';');
    Put(path_, big);
    plat::ProfileFile file(path_.string());
    // The key sits at the very start, yet the default comes back: an oversized file isn't read in
    // part.
    EXPECT_EQ(file.Value("A", "x", "d"), "d");
    EXPECT_FALSE(file.Write("A", "x", "2"));
    EXPECT_EQ(fs::file_size(path_), big.size());
}

}  // namespace
