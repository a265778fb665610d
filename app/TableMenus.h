#pragma once
// The native menus built from the menu tables (mainmenus), and the switch of the entry through which a
// submenu opens (Double Screen in Setting), which has no command id of its own.
#include <wx/menu.h>

#include "MainMenus.h"

// A new menu holding the table's items: commands under their native ids, the Double Screen ("Pop up")
// items checkable, separators, and submenus built the same way.
wxMenu* BuildTableMenu(mainmenus::MenuId id);

// Enables or greys the entry of parent (built as parentId) that opens submenu; false when parentId's
// table holds no such entry or parent has no item at its place.
bool EnableSubmenuEntry(wxMenu& parent, mainmenus::MenuId parentId, mainmenus::MenuId submenu, bool enable);
