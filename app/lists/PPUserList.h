#pragma once
// CPPUserList: the meeting user page: the members of the current meeting. It is the target of the
// core's WM_OPENUSERVIDEO (wParam = user id), which it hands to the video windows' opener. A double
// click opens the member's video and gives the member the floor, within the meeting's mode; a right click
// opens the member menu.
#include <cstdint>
#include <functional>

#include <wx/panel.h>

#include "lists/ListMenuPopup.h"
#include "msg/MessageRegistry.h"

class CMeetingCore;
class CUserListCtrl;

class CPPUserList : public wxPanel {
public:
    static constexpr int kTemplateId = 9;
    CPPUserList(wxWindow* parent, CMeetingCore& core);
    ~CPPUserList() override;
    CUserListCtrl& List() { return *list_; }
    plat::ui::Hwnd Handle() const { return handle_; }
    // Who opens a member's video window (none until the video windows exist).
    void SetVideoOpener(std::function<void(uint32_t user)> opener) { opener_ = std::move(opener); }
    void SetMenuHost(ListMenuHost host) { host_ = std::move(host); }
    // The member shown in the main place is not opened again.
    void OpenUserVideo(uint32_t user);
    // A click: remembers the row (-1 for none).
    void OnClickUser(long row);
    long ClickedRow() const { return row_; }
    // A double click on row: the mode's limits, then the video and the floor (Algorithms of the page).
    // Returns the user opened, 0 when nothing was opened.
    uint32_t OnDblclkUser(long row);
    // The view command: opens the video of row's user and returns the user; 0 and nothing with row -1.
    uint32_t OpenSelectedUserVideo(long row);
    void OnRightClick(long row);
    // A participant's video window closed: the double-click count goes down by one.
    void OnVideoWindowClosed() { --opened_; }
    int32_t OpenedByDblclk() const { return opened_; }

private:
    CMeetingCore& core_;
    CUserListCtrl* list_ = nullptr;
    plat::ui::Hwnd handle_;
    std::function<void(uint32_t)> opener_;
    ListMenuHost host_;
    long row_ = -1;
    int32_t opened_ = 0;  // videos opened by double click
};
