// The main window's menus as data and the shipped language files that label them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "MainMenus.h"
#include "StartupRules.h"
#include "base/IniFile.h"
#include "meeting/ClientConfig.h"

namespace {

using namespace mainmenus;
namespace fs = std::filesystem;

// Finds an item's zero-based place by its submenu or by its command id, as the flag says, and
// gives -1 when the menu has no such item. Separators take up places too, because labels are
// matched by position.
int Position(MenuId in, int idOrSubmenu, bool submenu) {
    const auto& items = MenuOf(in).items;
    for (size_t p = 0; p < items.size(); ++p)
        if (submenu ? items[p].submenu == idOrSubmenu : items[p].id == idOrSubmenu)
            return static_cast<int>(p);
    return -1;
}

TEST(MainMenus, SubmenusSitWhereTheirSectionsExpectThem) {
    // These places are tied to the language files: the last test expects the keys MeetingRecord,
    // DoubleScreen and SelectLanguage at 5, 5 and 8. Moving a submenu means moving its key in
    // every file.
    EXPECT_EQ(Position(kAction, kMeetingRecord, true), 5);
    EXPECT_EQ(Position(kSetting, kDoubleScreen, true), 5);
    EXPECT_EQ(Position(kSetting, kSelectLanguage, true), 8);
    const auto& top = MenuOf(kMainMenu).items;
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0].submenu, kSystem);
    EXPECT_EQ(top[1].submenu, kAction);
    EXPECT_EQ(top[2].submenu, kSetting);
    EXPECT_EQ(top[3].submenu, kHelp);
    EXPECT_EQ(Position(kSystem, 139, false), 0);
    EXPECT_EQ(Position(kSystem, 140, false), 1);
}

TEST(MainMenus, EveryCommandOfTheMainMenuIsAnItemOnce) {
    // A multiset keeps duplicates, so a command placed in two of these menus counts 2 and fails; a
    // plain set would hide it.
    std::multiset<int> ids;
    for (MenuId m : {kSystem, kAction, kMeetingRecord, kSetting, kDoubleScreen, kSelectLanguage, kHelp})
        for (const Item& item : MenuOf(m).items)
            if (item.id != 0) ids.insert(item.id);
    for (int id : {139,   140,   142,   141,   164,   172,   32836, 174,   175,   177,   32855,
                   32857, 165,   32777, 186,   198,   147,   32856, 32867, 32866, 32864, 32882,
                   32771, 32806, 32809, 32807, 32853, 32879, 32858, 144,   145})
        EXPECT_EQ(ids.count(id), 1u) << id;
    // The user menus are checked for presence only, since they share commands: 178, 32848 and
    // 32800 are in both.
    for (int id : {178, 32847, 32848, 32842, 32800, 152, 32874, 159, 153, 154, 32875, 155})
        EXPECT_EQ(Position(kUserMenu, id, false) >= 0, true) << id;
    for (int id : {178, 179, 32848, 32800, 215, 185, 32868})
        EXPECT_EQ(Position(kAllUserMenu, id, false) >= 0, true) << id;
    EXPECT_EQ(MenuOf(kMeetControl).items.size(), 2u);
    EXPECT_EQ(MenuOf(kAttachment).items[0].id, 265);
    EXPECT_EQ(MenuOf(kTransfer).items[0].id, 267);
}

TEST(MainMenus, EveryItemHasANativeIdThatLeadsBackToItsCommand) {
    std::set<int> natives;
    std::set<int> commands;
    for (const Menu& menu : Menus())
        for (const Item& item : menu.items)
            if (item.id != 0) {
                // Several commands, such as 32836, lie above 0x7fff (32767), so they can't serve
                // as native ids unchanged and need a mapping that can be reversed.
                const int native = NativeId(item.id);
                EXPECT_LT(native, 0x7fff) << item.id;
                EXPECT_EQ(ResourceId(native), item.id);
                commands.insert(item.id);
                natives.insert(native);
            }
    // A command used in several menus enters both sets once, so equal sizes mean one native id per
    // command.
    EXPECT_EQ(natives.size(), commands.size()) << "no two commands share a native id";
}

fs::path Write(const std::string& name, const std::string& text) {
    // The process id in the name keeps test runs at the same time from overwriting each other's
    // files.
    const fs::path p = fs::temp_directory_path() / ("mainmenus-" + std::to_string(::getpid()) + name);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // caller loads it.
    std::ofstream(p) << text;
    return p;
}

TEST(MainMenus, ASectionLabelsPositionsInFileOrderAndAShortOneLeavesTheRest) {
    IniFile file;
    // B stands before A on purpose: labels must follow the order of the lines, and neither key
    // names nor sorting may matter.
    ASSERT_EQ(file.Load(Write("a.ini", "[System]\nB=Second\nA=First\n[zoom]\nX=1\nY=2\n").string()), 0);
    EXPECT_EQ(SectionTexts(file, kSystem), (std::vector<std::string>{"Second", "First"}))
        << "two entries relabel Login and OffLine only";
    EXPECT_EQ(SectionTexts(file, kZoom), (std::vector<std::string>{"1"})) << "no more than the menu has";
    // A section the file lacks gives an empty list, not an error.
    EXPECT_TRUE(SectionTexts(file, kHelp).empty());
}

TEST(MainMenus, TheSkinListIsCutAtFifty) {
    std::string text = "[change_skin]\n";
    // The entries run from s0.skn to s59.skn, so a cut at fifty must keep s0 to s49 and drop the
    // last ten.
    for (int i = 0; i < 60; ++i) text += "S" + std::to_string(i) + "=s" + std::to_string(i) + ".skn\n";
    IniFile file;
    ASSERT_EQ(file.Load(Write("skins.ini", text).string()), 0);
    const auto skins = SkinEntries(file);
    ASSERT_EQ(skins.size(), 50u);
    EXPECT_EQ(skins.front(), "s0.skn");
    EXPECT_EQ(skins.back(), "s49.skn");
}

// A skin command names its entry's file under the working folder's "Skins" and is kept: the index is
// stored in `skin` and client.ini is saved, so that the next start reads it again.
TEST(MainMenus, ASkinCommandNamesItsFileAndIsSaved) {
    const fs::path folder = fs::path(testing::TempDir()) / ("skins-" + std::to_string(::getpid()));
    // A leftover client.ini from an earlier run could hold another skin and break the check that
    // it starts at 0.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::vector<std::string> entries{"Default.skn", "Blue.skn", "Silver.skn", "Dark.skn"};
    // The index is the command less kFirstSkin, so kFirstSkin + 3 picks the fourth entry.
    EXPECT_EQ(SkinFile(kFirstSkin + 3, entries, folder), folder / "Skins" / "Dark.skn");
    EXPECT_EQ(SkinFile(kFirstSkin, entries, folder), folder / "Skins" / "Default.skn");
    // With four entries index 4 is out of range; the result is the folder with an empty file name,
    // so a caller can't take a returned path as proof that a skin was chosen.
    EXPECT_EQ(SkinFile(kFirstSkin + 4, entries, folder), folder / "Skins" / "") << "past the list";
    {
        ClientConfig config(folder);
        ASSERT_EQ(config.skin, 0);
        EXPECT_TRUE(StoreSkin(kFirstSkin + 3, config));
        EXPECT_EQ(config.skin, 3);
        std::ifstream in(folder / "client.ini");  // written now, not only when the settings go
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The line end is part of the search, so a value such as 30 can't pass for 3.
        EXPECT_NE(text.find("skin:3\r\n"), std::string::npos) << text;
    }
    // The first settings object is gone by now, so this value can only come from the file.
    EXPECT_EQ(ClientConfig(folder).skin, 3) << "read again at the next start";
    fs::remove_all(folder);
}

TEST(MainMenus, EachLanguageCommandStoresAnIdentifierThatChoosesItsFileAgain) {
    ASSERT_EQ(Languages().size(), 5u);
    for (const Language& l : Languages()) {
        SCOPED_TRACE(l.command);
        EXPECT_EQ(LanguageFileFor(l.identifier), l.file);
        // Compares addresses: the lookup must return the table's own entry, and Languages() must
        // give the same table at each call.
        EXPECT_EQ(LanguageForCommand(l.command), &l);
    }
    EXPECT_EQ(LanguageForCommand(32809)->identifier, 0x404);
    // 145 is a command of the main menu but no language, so the lookup gives null and callers have
    // to test for it.
    EXPECT_EQ(LanguageForCommand(145), nullptr);
}

// In every shipped language each menu's section has an entry for each position, separators included, so
// no item is left in English and no entry lands on the wrong item.
TEST(MainMenus, ShippedFilesLabelEveryItemOfEveryMenu) {
    for (const char* name : {"lang_cn.ini", "lang_ccn.ini", "lang_en.ini", "lang_jp.ini", "lang_ko.ini"}) {
        SCOPED_TRACE(name);
        IniFile file;
        // The files are read from the source tree, so a missing or unreadable one stops the test
        // here.
        ASSERT_EQ(file.Load((fs::path(PARLEVO_SOURCE_DIR) / "res" / name).string()), 0);
        for (const Menu& menu : Menus()) {
            SCOPED_TRACE(std::string(menu.section));
            // More keys than items are allowed, but too few would leave the last items without a
            // label.
            EXPECT_EQ(file.GetSection(menu.section).GetKeyCount() >= static_cast<int>(menu.items.size()),
                      true);
        }
        // Spot checks that the entries are in the menus' order.
        EXPECT_EQ(file.GetSection("System").GetKeyAt(1).GetName(), "OffLine");
        // The count above can't notice two swapped lines, so key names are compared at fixed
        // places. Names work for all five files because only the values are translated.
        EXPECT_EQ(file.GetSection("System").GetKeyAt(3).GetName(), "Exit");
        EXPECT_EQ(file.GetSection("Window").GetKeyAt(5).GetName(), "MeetingRecord");
        EXPECT_EQ(file.GetSection("Setting").GetKeyAt(5).GetName(), "DoubleScreen");
        EXPECT_EQ(file.GetSection("Setting").GetKeyAt(8).GetName(), "SelectLanguage");
        EXPECT_EQ(file.GetSection("send_email").GetKeyAt(0).GetName(), "DeleteAttach");
    }
}

}  // namespace
