/*
 * Walks a menu bar and its nested menus, gives each menu a number and keeps the item labels in one
 * map owned by the top object. Convert and Adopt call each other down the tree; submenu objects
 * send lookups and changes up through top_. MakeOwnerDraw has to run first, so that the top object
 * takes entry 0 before submenus are numbered. The native menus are held as plain pointers and not
 * owned.
 */
#include "controls/DibMenu.h"

#include <wx/menu.h>

CDIBMenu::CDIBMenu(wxMenuBar* bar) : bar_(bar) {}

CDIBMenu::CDIBMenu(wxMenu* menu, CDIBMenu* top) : menu_(menu), top_(top) {}

CDIBMenu::~CDIBMenu() = default;

void CDIBMenu::MakeOwnerDraw() {
    if (top_ || !list_.empty()) return;
    list_.push_back(this);
    index_ = 0;
    Convert();
}

CDIBMenu* CDIBMenu::Adopt(wxMenu* menu) {
    CDIBMenu* top = top_ ? top_ : this;
    for (CDIBMenu* m : top->list_)
        if (m->menu_ == menu) return m;
    top->owned_.push_back(std::unique_ptr<CDIBMenu>(new CDIBMenu(menu, top)));
    CDIBMenu* child = top->owned_.back().get();
    child->index_ = static_cast<int>(top->list_.size());
    // Listed before Convert, so its number is fixed before deeper menus get theirs: a bar with
    // File, which holds Recent, and Edit gives File 1, Recent 2, Edit 3.
    top->list_.push_back(child);
    child->Convert();
    return child;
}

void CDIBMenu::Convert() {
    CDIBMenu* top = top_ ? top_ : this;
    if (bar_) {
        for (size_t p = 0; p < bar_->GetMenuCount(); ++p) {
            top->texts_[Key(index_, static_cast<uint32_t>(p))] = bar_->GetMenuLabel(p).utf8_string();
            Adopt(bar_->GetMenu(p));
        }
        return;
    }
    for (size_t p = 0; p < menu_->GetMenuItemCount(); ++p) {
        wxMenuItem* item = menu_->FindItemByPosition(p);
        // Separators get no entry, so SetItemText on the top menu answers false for them.
        if (!item->IsSeparator())
            top->texts_[Key(index_, static_cast<uint32_t>(p))] = item->GetItemLabel().utf8_string();
        if (item->IsSubMenu()) Adopt(item->GetSubMenu());
    }
}

CDIBMenu* CDIBMenu::GetSubMenu(int position) {
    if (position < 0) return nullptr;
    wxMenu* sub = nullptr;
    if (bar_) {
        if (static_cast<size_t>(position) < bar_->GetMenuCount()) sub = bar_->GetMenu(position);
    } else if (static_cast<size_t>(position) < menu_->GetMenuItemCount()) {
        wxMenuItem* item = menu_->FindItemByPosition(position);
        if (item->IsSubMenu()) sub = item->GetSubMenu();
    }
    return sub ? Adopt(sub) : nullptr;
}

bool CDIBMenu::SetItemText(int position, const std::string& text, int menuIndex) {
    if (top_) {
        // The texts live in the top menu; a submenu's own answer is false.
        top_->SetItemText(position, text, index_);
        return false;
    }
    if (position < 0 || menuIndex < 0) return false;
    // Only items already in the map can be changed; menu 2, position 5 is looked up as 2 * 65536 +
    // 5 = 131077.
    auto it = texts_.find(Key(menuIndex, position));
    if (it == texts_.end()) return false;
    it->second = text;
    SetNativeLabel(menuIndex, position, text);
    return true;
}

void CDIBMenu::SetNativeLabel(int menuIndex, int position, const std::string& text) {
    if (static_cast<size_t>(menuIndex) >= list_.size()) return;
    CDIBMenu* m = list_[menuIndex];
    const wxString label = wxString::FromUTF8(text);
    if (m->bar_) {
        m->bar_->SetMenuLabel(position, label);
    } else if (static_cast<size_t>(position) < m->menu_->GetMenuItemCount()) {
        wxMenuItem* item = m->menu_->FindItemByPosition(position);
        if (!item->IsSeparator()) item->SetItemLabel(label);
    }
}

std::string CDIBMenu::GetItemText(uint32_t key) const {
    const CDIBMenu* top = top_ ? top_ : this;
    auto it = top->texts_.find(key);
    return it == top->texts_.end() ? std::string() : it->second;
}

wxSize CDIBMenu::MeasureItem(uint32_t key, bool separator) const {
    // Counts characters, not UTF-8 bytes, and includes a mnemonic's ampersand: "&File" has 5, so
    // the width is 7 x 5 + 20 = 55.
    const int width = 7 * static_cast<int>(wxString::FromUTF8(GetItemText(key)).length()) + 20;
    return wxSize(width, separator ? 3 : 22);
}
