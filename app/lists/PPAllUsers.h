#pragma once
// CPPAllUsers: the all-users page: the user directory's list filling the page. A right click opens the
// user directory menu for the row's user, a double click a note window to that user.
#include <cstdint>

#include <wx/panel.h>

#include "lists/ListMenuPopup.h"

class CMeetingCore;
class CAllUserListCtrl;

class CPPAllUsers : public wxPanel {
public:
    static constexpr int kTemplateId = 106;
    CPPAllUsers(wxWindow* parent, CMeetingCore& core);
    CAllUserListCtrl& List() { return *list_; }
    void SetMenuHost(ListMenuHost host) { host_ = std::move(host); }
    // A right click on row (-1: none): remembers the row and its user, then opens the menu.
    void OnRightClick(long row);
    // A double click on row: a note window to its user.
    void OnDblclkUser(long row);
    long RememberedRow() const { return row_; }
    uint32_t RememberedUser() const { return user_; }
    // The remembered row is used up (a command that says so).
    void ForgetRow() { row_ = -1; }

private:
    CMeetingCore& core_;
    CAllUserListCtrl* list_ = nullptr;
    ListMenuHost host_;
    long row_ = -1;
    uint32_t user_ = 0;
};
