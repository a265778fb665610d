#pragma once
// CPPUserList: the meeting user page: the members of the current meeting. It is the target of the
// core's WM_OPENUSERVIDEO (wParam = user id), which it hands to the video windows' opener.
#include <cstdint>
#include <functional>

#include <wx/panel.h>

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
    // The member shown in the main place is not opened again.
    void OpenUserVideo(uint32_t user);

private:
    CMeetingCore& core_;
    CUserListCtrl* list_ = nullptr;
    plat::ui::Hwnd handle_;
    std::function<void(uint32_t)> opener_;
};
