#pragma once
// The list pages' pop-up menus and mouse rules as a plain model: the items of the meeting-control, user
// directory and meeting user menus, which of them a right click enables, and what a double click on a
// meeting member may do within the meeting's mode.
#include <cstdint>
#include <string>
#include <vector>

#include "base/LangText.h"

enum class ListMenu { kUserMenu, kAllUserMenu, kMeetControl };

struct ListMenuItem {
    int id;  // 0: a separator
    LangKey label;
};

// The items of a menu, in their order.
const std::vector<ListMenuItem>& ListMenuItems(ListMenu menu);

// What a right click knows when it opens a menu.
struct ListMenuContext {
    uint32_t ownUser = 0;
    uint16_t ownFlags = 0;  // the own directory record's flags (value 4: the administrator right)
    bool inMeeting = false;
    uint32_t chairman = 0;    // the current meeting's chairman, as the core keeps it
    uint32_t secretary = 0;   // the current meeting's secretary
    bool chairMenus = false;  // the chair's entries of the member menu are on
    int32_t meetingMode = 0;
    uint32_t meetingChairman = 0;  // the chairman of the meeting right-clicked in the meeting list
    uint32_t rowUser = 0;          // the meeting member right-clicked
    bool rowShared = false;        // its state column reads "Shared"
};

bool ListMenuItemEnabled(ListMenu menu, int id, const ListMenuContext& c);

// A double click on a meeting member.
struct MemberDblclk {
    uint32_t ownUser = 0;
    uint32_t user = 0;
    uint32_t mainUser = 0;  // the main place's user
    uint32_t chairman = 0;
    uint32_t secretary = 0;
    int32_t mode = 0;
    bool userHoldsFloor = false;  // the user is among the floor holders last announced
    int32_t opened = 0;           // videos opened by double click and still open
    int windows = 0;              // video windows the meeting state holds
};

enum class DblclkVerdict {
    kOpen,                // privileged: open and give the floor, nothing counted
    kOpenCounted,         // open and give the floor; the double-click count goes up
    kRefuseChairmanMode,  // "SorryChairmanMode"
    kRefuseThree,         // "SorryOnlyEnterThreeMeet"
};

DblclkVerdict JudgeMemberDblclk(const MemberDblclk& d);
