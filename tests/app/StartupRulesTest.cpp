// The command line, the language chosen from the stored identifier, and the download folder emptied of
// slide decks whatever their letter case.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "CommandLine.h"
#include "StartupRules.h"
#include "sys/Paths.h"

namespace {

// Three start-up rules are checked without any window. ParseCommandLine and LanguageFileFor are
// run over tables of inputs and expected answers, while PrepareDownloadFolder works on a real
// folder below the program's data folder and is judged by the files left there.
TEST(CommandLine, SwitchesTakeTheNextArgument) {
    struct Case {
        std::vector<std::string> args;
        std::string userName, corpCode;
    };
    // A switch takes whatever follows as its value, even another switch: in "-corp_code",
    // "-user_name", "x" the code becomes "-user_name" and x is ignored. A switch at the very end
    // has no value and leaves an earlier one, here 7, in place.
    const Case cases[] = {
        {{}, "anonymous", ""},
        {{"-user_name"}, "anonymous", ""},
        {{"-user_name", "a", "-user_name", "b"}, "b", ""},
        {{"-verbose", "-user_name", "bob"}, "bob", ""},
        {{"-User_Name", "bob"}, "anonymous", ""},
        {{"-corp_code", "-user_name", "x"}, "anonymous", "-user_name"},
        {{"-user_name", ""}, "anonymous", ""},
        {{"-corp_code", "7", "-user_name", "eve", "-corp_code"}, "eve", "7"},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.userName, c.userName) << testing::PrintToString(c.args);
        EXPECT_EQ(line.corpCode, c.corpCode) << testing::PrintToString(c.args);
    }
    const CommandLine all = ParseCommandLine({"-corp_name", "N", "-user_code", "U"});
    EXPECT_EQ(all.corpName, "N");
    EXPECT_EQ(all.userCode, "U");
}

TEST(StartupRules, LanguageFileForEachIdentifier) {
    // The low byte alone cannot choose the file: 0x804 and 0x404 share 0x04 but differ in their
    // files. Identifiers without an entry of their own, such as 0x407 and 0, get lang_ccn.ini.
    const std::pair<uint32_t, const char*> cases[] = {
        {0x804, "lang_cn.ini"}, {0x404, "lang_ccn.ini"}, {0xC04, "lang_ccn.ini"},
        {0x409, "lang_en.ini"}, {0x809, "lang_en.ini"},  {0x411, "lang_jp.ini"},
        {0x412, "lang_ko.ini"}, {0x407, "lang_ccn.ini"}, {0, "lang_ccn.ini"}};
    for (auto [id, file] : cases) EXPECT_EQ(LanguageFileFor(id), file) << std::hex << id;
}

TEST(StartupRules, DownloadFolderLosesItsSlideDecksOnly) {
    namespace fs = std::filesystem;
    const fs::path folder = plat::DataFolder() / "CPDown";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* name : {"deck.ppt", "LOUD.PPT", "locked.ppt", "notes.txt", "deck.pptx"})
        std::ofstream(folder / name) << "x";
    ::chmod((folder / "locked.ppt").c_str(), 0400);
    ASSERT_TRUE(PrepareDownloadFolder(folder));
    EXPECT_FALSE(fs::exists(folder / "deck.ppt"));
    EXPECT_FALSE(fs::exists(folder / "LOUD.PPT"));
    // Deleting needs write permission on the folder, not on the file, so mode 0400 does not
    // protect the deck.
    EXPECT_FALSE(fs::exists(folder / "locked.ppt"));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_TRUE(fs::exists(folder / "deck.pptx"));

    // The second round starts with no folder at all, which must be created rather than reported as
    // a failure.
    fs::remove_all(folder);
    ASSERT_TRUE(PrepareDownloadFolder(folder));
    EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
