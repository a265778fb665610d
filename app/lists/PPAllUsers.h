#pragma once
// CPPAllUsers: the all-users page: the user directory's list filling the page.
#include <wx/panel.h>

class CMeetingCore;
class CAllUserListCtrl;

class CPPAllUsers : public wxPanel {
public:
    static constexpr int kTemplateId = 106;
    CPPAllUsers(wxWindow* parent, CMeetingCore& core);
    CAllUserListCtrl& List() { return *list_; }

private:
    CAllUserListCtrl* list_ = nullptr;
};
