#include "lists/PPAllUsers.h"

#include <wx/sizer.h>

#include "lists/AllUserListCtrl.h"
#include "meeting/MeetingCore.h"

CPPAllUsers::CPPAllUsers(wxWindow* parent, CMeetingCore& core) : wxPanel(parent, kTemplateId) {
    list_ = new CAllUserListCtrl(this, core.Directory());
    list_->Bind(wxEVT_LIST_COL_CLICK, [](wxListEvent&) {});
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND);
    SetSizer(sizer);
}
