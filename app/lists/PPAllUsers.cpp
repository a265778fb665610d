/*
 * Connects the user directory's list to the page's host: a mouse event on a row is turned into a
 * user id, and the chosen menu command, or the fixed send-message command, goes to the host's
 * callback with that id. Without a callback no command is run.
 */
#include "lists/PPAllUsers.h"

#include <wx/sizer.h>

#include "UserMenuCommands.h"
#include "lists/AllUserListCtrl.h"
#include "meeting/MeetingCore.h"

CPPAllUsers::CPPAllUsers(wxWindow* parent, CMeetingCore& core) : wxPanel(parent, kTemplateId), core_(core) {
    list_ = new CAllUserListCtrl(this, core.Directory());
    list_->Bind(wxEVT_LIST_COL_CLICK, [](wxListEvent&) {});
    list_->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent& e) { OnRightClick(e.GetIndex()); });
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { OnDblclkUser(e.GetIndex()); });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND);
    SetSizer(sizer);
}

void CPPAllUsers::OnRightClick(long row) {
    const uint32_t user = list_->UserAt(row);
    if (row < 0 || user == 0) return;
    // Stored before the menu opens, so the remembered row and user are already current when the
    // command runs.
    row_ = row;
    user_ = user;
    const int id = PopupListMenu(*this, ListMenu::kAllUserMenu, CoreMenuContext(core_, host_));
    if (id != 0 && host_.command) host_.command(id, user_);
}

void CPPAllUsers::OnDblclkUser(long row) {
    const uint32_t user = list_->UserAt(row);
    if (row < 0 || user == 0 || !host_.command) return;
    host_.command(kCmdSendMessage, user);
}
