#pragma once
// CDIBMenu: the text map of the main window's menus, kept over native menus. Every item is known by its
// key (index of its menu in the top menu's list << 16 | position); the top menu (the menu bar) is entry
// 0 and holds the texts; a language switch replaces them by key and the native labels follow.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

class wxMenu;
class wxMenuBar;

class CDIBMenu {
public:
    // The top menu over a menu bar.
    explicit CDIBMenu(wxMenuBar* bar);
    ~CDIBMenu();
    CDIBMenu(const CDIBMenu&) = delete;
    CDIBMenu& operator=(const CDIBMenu&) = delete;

    static uint32_t Key(uint32_t menuIndex, uint32_t position) { return menuIndex << 16 | position; }

    // Top menu: enters itself as entry 0 and converts itself and every submenu, storing each item's text.
    void MakeOwnerDraw();
    // The submenu object at a position; a submenu inserted later gets one now, linked and converted. Null
    // when the item there opens no submenu.
    CDIBMenu* GetSubMenu(int position);
    // On a submenu: goes to the top menu with the submenu's own index. The top menu replaces the text
    // stored under the key, and the native label, and answers true; false when no text is stored there.
    bool SetItemText(int position, const std::string& text, int menuIndex);
    // The stored text, or "" when the key has none.
    std::string GetItemText(uint32_t key) const;
    // Height 3 for a separator, else 22; width 7 x the length of the stored text + 20.
    wxSize MeasureItem(uint32_t key, bool separator) const;
    int Index() const { return index_; }
    wxMenu* Menu() const { return menu_; }
    size_t MenuCount() const { return list_.size(); }

private:
    CDIBMenu(wxMenu* menu, CDIBMenu* top);
    void Convert();
    CDIBMenu* Adopt(wxMenu* menu);
    void SetNativeLabel(int menuIndex, int position, const std::string& text);

    wxMenuBar* bar_ = nullptr;     // the top menu only
    wxMenu* menu_ = nullptr;       // submenus only
    std::vector<CDIBMenu*> list_;  // the top menu's list; entry 0 is the top menu itself
    std::vector<std::unique_ptr<CDIBMenu>> owned_;
    std::map<uint32_t, std::string> texts_;
    CDIBMenu* top_ = nullptr;  // null for the top menu
    int index_ = 0;
};
