// The Setting menu as the main window builds it: its Double Screen entry, which has no command id, is
// greyed and enabled through its place in the table, and nothing else in the menu changes with it.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <memory>
#include <vector>

#include "TableMenus.h"

namespace {

// Whether each item of menu is enabled, by position.
std::vector<bool> EnabledItems(const wxMenu& menu) {
    std::vector<bool> out;
    for (size_t at = 0; at < menu.GetMenuItemCount(); ++at)
        out.push_back(menu.FindItemByPosition(at)->IsEnabled());
    return out;
}

}  // namespace

TEST(TableMenus, TheDoubleScreenEntryOfSettingIsSwitchedAloneByItsPlace) {
    using namespace mainmenus;
    std::unique_ptr<wxMenu> setting(BuildTableMenu(kSetting));
    ASSERT_EQ(setting->GetMenuItemCount(), MenuOf(kSetting).items.size());
    wxMenuItem* entry = setting->FindItemByPosition(5);
    ASSERT_TRUE(entry->IsSubMenu());
    // The entry opens the floating-page commands, each checkable.
    for (int command : {kFloatWhiteboard, kFloatBrowse, kFloatDocShare, kFloatLecture}) {
        wxMenuItem* item = entry->GetSubMenu()->FindItem(NativeId(command));
        ASSERT_NE(item, nullptr) << command;
        EXPECT_TRUE(item->IsCheckable()) << command;
    }

    const std::vector<bool> before = EnabledItems(*setting);
    ASSERT_TRUE(EnableSubmenuEntry(*setting, kSetting, kDoubleScreen, false));
    std::vector<bool> expect = before;
    expect[5] = false;
    EXPECT_EQ(EnabledItems(*setting), expect) << "only the sixth entry is greyed";
    ASSERT_TRUE(EnableSubmenuEntry(*setting, kSetting, kDoubleScreen, true));
    EXPECT_EQ(EnabledItems(*setting), before);

    // A submenu that the menu does not hold changes nothing.
    EXPECT_FALSE(EnableSubmenuEntry(*setting, kSetting, kMeetingRecord, false));
    EXPECT_EQ(EnabledItems(*setting), before);
    // A menu built from another table than the one named is not touched at a wrong place.
    std::unique_ptr<wxMenu> help(BuildTableMenu(kHelp));
    EXPECT_FALSE(EnableSubmenuEntry(*help, kSetting, kDoubleScreen, false));
    EXPECT_EQ(EnabledItems(*help), std::vector<bool>(help->GetMenuItemCount(), true));
}
