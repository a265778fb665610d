#include "lists/PPUserList.h"

#include <wx/sizer.h>

#include "lists/UserListCtrl.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "protocol/CoreMessages.h"

CPPUserList::CPPUserList(wxWindow* parent, CMeetingCore& core)
    : wxPanel(parent, kTemplateId), core_(core), handle_(plat::ui::CreateTarget()) {
    list_ = new CUserListCtrl(this, core.Members());
    list_->Bind(wxEVT_LIST_COL_CLICK, [](wxListEvent&) {});
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND);
    SetSizer(sizer);
    plat::ui::SetHandler(handle_, WM_OPENUSERVIDEO, [this](plat::ui::WPARAM user, plat::ui::LPARAM) {
        OpenUserVideo(static_cast<uint32_t>(user));
        return 0;
    });
    core_.Members().SetUserPage(handle_);
}

CPPUserList::~CPPUserList() {
    core_.Members().SetUserPage({});
    plat::ui::DestroyTarget(handle_);
}

void CPPUserList::OpenUserVideo(uint32_t user) {
    if (user == 0 || user == MainUserId.load()) return;
    if (opener_) opener_(user);
}
