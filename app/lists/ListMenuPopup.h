#pragma once
// The list pages' pop-up menus as windows: the menu built from its model with the enable rules applied,
// shown at the mouse, the chosen command handed to the main window.
#include <cstdint>
#include <functional>
#include <memory>

#include "lists/ListMenuRules.h"

class CMeetingCore;
class wxMenu;
class wxWindow;

// What the pages ask of the main window: where the menus' commands go (with the user the page names, 0
// for none) and whether the chair's entries are on.
struct ListMenuHost {
    std::function<void(int id, uint32_t user)> command;
    std::function<bool()> chairMenus;
};

// A right click's context from the core: the own user, its rights, the meeting's chair ids and mode.
ListMenuContext CoreMenuContext(CMeetingCore& core, const ListMenuHost& host);

// The menu with its language texts, each item enabled by the rules.
std::unique_ptr<wxMenu> MakeListMenu(ListMenu menu, const ListMenuContext& context);

// Shows the menu over page at the mouse and returns the chosen item's id, 0 when none was chosen.
int PopupListMenu(wxWindow& page, ListMenu menu, const ListMenuContext& context);
