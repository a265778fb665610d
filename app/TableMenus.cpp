/*
 * Turns menu tables into wxMenu objects and later finds a submenu's entry again by position.
 * BuildTableMenu adds exactly one entry per table item, in table order, so an item's index is also
 * its menu position as long as nothing is inserted or removed afterwards.
 */
#include "TableMenus.h"

using mainmenus::MenuId;

wxMenu* BuildTableMenu(MenuId id) {
    auto* menu = new wxMenu;
    for (const mainmenus::Item& item : mainmenus::MenuOf(id).items) {
        const wxString label = wxString::FromUTF8(item.label.data(), item.label.size());
        // Each level of submenus is one recursive call, so a table must not lead back to itself.
        if (item.submenu >= 0)
            menu->AppendSubMenu(BuildTableMenu(static_cast<MenuId>(item.submenu)), label);
        else if (item.id == 0)
            menu->AppendSeparator();
        else if (mainmenus::MenuOf(id).section == "Pop up")
            menu->AppendCheckItem(mainmenus::NativeId(item.id), label);
        else
            menu->Append(mainmenus::NativeId(item.id), label);
    }
    return menu;
}

bool EnableSubmenuEntry(wxMenu& parent, MenuId parentId, MenuId submenu, bool enable) {
    const auto& items = mainmenus::MenuOf(parentId).items;
    for (size_t at = 0; at < items.size(); ++at) {
        if (items[at].submenu != submenu) continue;
        // The count is checked first because FindItemByPosition asserts on a position past the
        // end.
        wxMenuItem* entry = at < parent.GetMenuItemCount() ? parent.FindItemByPosition(at) : nullptr;
        if (!entry || !entry->IsSubMenu()) return false;
        entry->Enable(enable);
        return true;
    }
    return false;
}
