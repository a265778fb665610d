#pragma once
// The main window's menus as data: the main menu (System, Action with Meeting Record, Setting with
// Double Screen and Select Language, Help), the user menus, the attachment and transfer menus, the
// language commands, and which language section labels which menu.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class IniFile;
class ClientConfig;

namespace mainmenus {

// A menu item: a command (label as built), a separator (id 0, no submenu) or a submenu.
struct Item {
    int id = 0;
    std::string_view label;
    int submenu = -1;  // index into Menus() when this item opens a submenu
};

// Every menu the main window holds; the first four entries of the main menu's top level come first.
enum MenuId : int {
    kMainMenu,  // top level: System, Action, Setting, Help
    kSystem,
    kAction,
    kMeetingRecord,
    kSetting,
    kDoubleScreen,
    kSelectLanguage,
    kHelp,
    kUserMenu,
    kAllUserMenu,
    kZoom,
    kMeetControl,
    kLittleWindow,
    kFullScreen,
    kAttachment,
    kTransfer,
    kMenuCount
};

struct Menu {
    MenuId id;
    std::string_view section;  // the language section whose n-th entry labels the item at position n
    std::vector<Item> items;
};
const std::vector<Menu>& Menus();
const Menu& MenuOf(MenuId id);

// The n-th entry of the menu's section, in file order, for each position; a shorter section leaves the
// remaining positions out (they keep their text).
std::vector<std::string> SectionTexts(const IniFile& file, MenuId menu);

// The entries of [change_skin], in file order, at most kMaxSkins.
std::vector<std::string> SkinEntries(const IniFile& file);
// The skin command's file: the working folder, "Skins", its entry (none past the list's end).
std::filesystem::path SkinFile(int command, const std::vector<std::string>& entries,
                               const std::filesystem::path& folder);
// Stores the skin command's entry index in the `skin` setting and saves client.ini; false when the file
// could not be written.
bool StoreSkin(int command, ClientConfig& config);

// The language commands: 32806, 32809, 32807, 32853, 32879.
struct Language {
    int command;
    std::string_view file;
    uint16_t identifier;
};
const std::vector<Language>& Languages();
const Language* LanguageForCommand(int command);

// The toolkit takes item ids below 0x7fff only: a command id at or above it is given to the native menu as
// NativeId and comes back through ResourceId. Both leave every smaller id as it is.
constexpr int kNativeBase = 28000;
constexpr int NativeId(int id) {
    return id < 0x7fff ? id : id - 0x8000 + kNativeBase;
}
constexpr int ResourceId(int native) {
    return native >= kNativeBase && native < kNativeBase + 0x7fff ? native - kNativeBase + 0x8000 : native;
}

// Commands of the main window that are no menu items.
constexpr int kFullScreenCommand = 150;
constexpr int kLoadSkinFile = 32851;
constexpr int kFirstSkin = 5050, kLastSkin = 5100;
constexpr int kMaxSkins = 50;
// The floating-page commands of Double Screen.
constexpr int kFloatWhiteboard = 32867, kFloatBrowse = 32866, kFloatDocShare = 32864, kFloatLecture = 32882;

}  // namespace mainmenus
