#pragma once
// CPPMeetingList: the meeting list page: the meeting list, the selected meeting's information below it,
// and entering a meeting by double click (with the password prompt where the meeting asks for one).
#include <cstdint>
#include <memory>
#include <string>

#include <wx/panel.h>

#include "lists/ListMenuPopup.h"

class CMeetingCore;
class CMeetingListCtrl;
class IEditBox;
class wxStaticText;
class wxButton;

class CPPMeetingList : public wxPanel {
public:
    static constexpr int kTemplateId = 103;
    static constexpr int IDC_EXPLAIN = 2047, IDC_INFO = 1011, IDC_ENTER = 2064;

    CPPMeetingList(wxWindow* parent, CMeetingCore& core);
    ~CPPMeetingList() override;
    // Label 2047 from [section] "MeetingExplain", the enter button from [common] "Enter".
    void SetLangText();
    // Enters the meeting of the selected row (the enter button and a double click); the meeting becomes
    // the page's selected meeting, which the meeting commands then act on.
    void OnDblclkMeeting();
    // A right click on row (-1: none): remembers the meeting and opens the meeting-control menu.
    void OnRightClick(long row);
    void SetMenuHost(ListMenuHost host) { host_ = std::move(host); }
    // The information of the meeting in row into the box; greys the enter button without a row.
    void ShowMeetingInfo(long row);
    void ClearInfo();
    // The box of the selected meeting's information.
    wxWindow* InfoWindow() const;
    CMeetingListCtrl& List() { return *list_; }
    // The meeting last right-clicked or entered, 0 at start.
    uint32_t SelectedMeeting() const { return selected_; }
    void EnableEnter(bool enable);

private:
    CMeetingCore& core_;
    CMeetingListCtrl* list_ = nullptr;
    wxStaticText* explain_ = nullptr;
    std::unique_ptr<IEditBox> info_;
    wxButton* enter_ = nullptr;
    uint32_t selected_ = 0;
    ListMenuHost host_;
};
