/*
 * Holds the menus and languages as fixed tables and pairs them with texts and skin names from ini
 * files. The menu table is built once, on first use, and is indexed by MenuId, so submenu links
 * are plain MenuId values. Labels from a language section are matched purely by position, which
 * makes the order of items part of the data format. Skin commands work the same way: the distance
 * from kFirstSkin is the index into the skin list and the value stored in the configuration.
 */
#include "MainMenus.h"

#include <algorithm>

#include "base/IniFile.h"
#include "meeting/ClientConfig.h"

namespace mainmenus {

namespace {

// Each set call writes to the slot of its own id, so the order of the calls is free, but every
// MenuId needs one: a slot left out would stay an empty menu carrying id 0. The labels are views
// of string literals and so never dangle. An empty item {} is a separator and takes up a position:
// in kSystem, Exit is at position 3, so it is labelled by the fourth entry of its section.
std::vector<Menu> Build() {
    std::vector<Menu> m(kMenuCount);
    const auto set = [&m](MenuId id, std::string_view section, std::vector<Item> items) {
        m[id] = Menu{id, section, std::move(items)};
    };
    set(kMainMenu, "MainMenu",
        {{0, "System(&S)", kSystem},
         {0, "Action(&A)", kAction},
         {0, "Setting(&T)", kSetting},
         {0, "Help(&H)", kHelp}});
    set(kSystem, "System", {{139, "Login(&L)"}, {140, "OffLine(&O)"}, {}, {142, "Exit(&X)"}});
    set(kAction, "Window",
        {{141, "Create Meeting(&C)"},
         {164, "Broad Msg(&B)"},
         {172, "Change UserInfo(&P)"},
         {32836, "Send File(&F)"},
         {},
         {0, "Meeting Record", kMeetingRecord},
         {32855, "Play Media(&M)"},
         {32857, "Polling(&V)"},
         {165, "History Record(&H)"}});
    set(kMeetingRecord, "MeetingRecord", {{174, "Record(&R)"}, {175, "RePlay(&P)"}, {177, "Stop(&S)"}});
    set(kSetting, "Setting",
        {{32777, "Audio&&Video Adjust Wizard(&W)"},
         {186, "Adjust Volume && Select Sound Source (A)"},
         {198, "Adjust Video Bright&&Color Properties(P)"},
         {147, "Adjust Compressed Video(&E)"},
         {32856, "Adjust Watch Com(&C)"},
         {0, "Double Screen", kDoubleScreen},
         {32771, "Flux(&T)"},
         {},
         {0, "Select Language", kSelectLanguage},
         {32858, "Other Option(&O)"}});
    set(kDoubleScreen, "Pop up",
        {{kFloatWhiteboard, "Pop-up Board"},
         {kFloatBrowse, "Pop-up ShareIE"},
         {kFloatDocShare, "Pop-up FileShare"},
         {kFloatLecture, "Pop-up Oratel"}});
    set(kSelectLanguage, "Select Language",
        {{32806, "Simple Chinese"},
         {32809, "Traditional Chinese"},
         {32807, "English"},
         {32853, "Japanese"},
         {32879, "Korean"}});
    set(kHelp, "Help", {{144, "User Manual(&I)"}, {145, "About(&A)"}});
    set(kUserMenu, "user_menu",
        {{178, "Send Message"},
         {32847, "Send File"},
         {32848, "Send Email"},
         {32842, "Scr Request"},
         {32800, "Request Communion"},
         {},
         {152, "Open Branch hall"},
         {32874, "View User"},
         {159, "Set Main Vedio"},
         {153, "Set Administrator"},
         {154, "KickOut"},
         {32875, "Tune"},
         {155, "User Properties"}});
    set(kAllUserMenu, "all_user_menu",
        {{178, "Send Message"},
         {179, "Send File"},
         {32848, "Send Email"},
         {32800, "Request Communion"},
         {215, "Invite To Meeting"},
         {185, "User Properties"},
         {32868, "Kick User"}});
    set(kZoom, "zoom", {{kFullScreenCommand, "Full Screen"}});
    set(kMeetControl, "meet_control", {{32854, "Change Setting"}, {2007, "Close Meeting"}});
    set(kLittleWindow, "littie_window", {{kFullScreenCommand, "Full Screen"}});
    set(kFullScreen, "fullscreen", {{kFullScreenCommand, "Exit Full Screen"}});
    set(kAttachment, "send_email", {{265, "Delete"}});
    set(kTransfer, "menu_file_tran", {{267, "Delete Transfer"}});
    return m;
}

}  // namespace

const std::vector<Menu>& Menus() {
    // Built at the first call and never changed afterwards, so references to menus and items stay
    // valid until the program ends.
    static const std::vector<Menu> menus = Build();
    return menus;
}

const Menu& MenuOf(MenuId id) {
    // The index is not checked; id must be below kMenuCount.
    return Menus()[static_cast<size_t>(id)];
}

std::vector<std::string> SectionTexts(const IniFile& file, MenuId menu) {
    const IniSection& section = file.GetSection(MenuOf(menu).section);
    std::vector<std::string> texts;
    // The smaller count wins: for the four items of kSystem, a section of three entries yields
    // three texts and one of six yields four.
    const size_t count =
        std::min<size_t>(static_cast<size_t>(section.GetKeyCount()), MenuOf(menu).items.size());
    for (size_t i = 0; i < count; ++i) texts.push_back(section.GetKeyAt(static_cast<int>(i)).GetValue());
    return texts;
}

std::vector<std::string> SkinEntries(const IniFile& file) {
    const IniSection& section = file.GetSection("change_skin");
    std::vector<std::string> entries;
    // Entries past kMaxSkins are dropped, so the last usable index is 49, which belongs to command
    // 5099.
    for (int i = 0; i < section.GetKeyCount() && i < kMaxSkins; ++i)
        entries.push_back(section.GetKeyAt(i).GetValue());
    return entries;
}

std::filesystem::path SkinFile(int command, const std::vector<std::string>& entries,
                               const std::filesystem::path& folder) {
    // Command 5052 gives index 2. A command below kFirstSkin wraps to a huge unsigned value and
    // fails the same bounds test as one past the end; both give the Skins folder with no file
    // name.
    const auto index = static_cast<size_t>(command - kFirstSkin);
    return folder / "Skins" / (index < entries.size() ? entries[index] : std::string());
}

bool StoreSkin(int command, ClientConfig& config) {
    // The setting changes in memory before the save, so it keeps the new index even when Save
    // returns false. The command's range is not checked here.
    config.skin = command - kFirstSkin;
    return config.Save();
}

const std::vector<Language>& Languages() {
    // The identifiers are Windows language ids, such as 0x411 for Japanese; CodePageOfLanguage in
    // NotePrefix.cpp maps the same five values to code pages.
    static const std::vector<Language> languages{{32806, "lang_cn.ini", 0x804},
                                                 {32809, "lang_ccn.ini", 0x404},
                                                 {32807, "lang_en.ini", 0x409},
                                                 {32853, "lang_jp.ini", 0x411},
                                                 {32879, "lang_ko.ini", 0x412}};
    return languages;
}

// The pointer refers to the static table and must not be freed; it is null for any command that
// selects no language.
const Language* LanguageForCommand(int command) {
    for (const Language& l : Languages())
        if (l.command == command) return &l;
    return nullptr;
}

}  // namespace mainmenus
