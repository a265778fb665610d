/*
 * Turns events of the meeting list into actions: selecting a row shows its information, activating
 * it or pressing the button enters the meeting, and a right click opens a menu. Each action starts
 * from the meeting id read from a row, where 0 means no meeting. Showing and entering then look
 * the meeting up in the model and stop when it is not found there.
 */
#include "lists/PPMeetingList.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <ctime>

#include "EnterMeetingPWD.h"
#include "base/LangText.h"
#include "controls/EditBox.h"
#include "lists/MeetingInfoText.h"
#include "lists/MeetingListCtrl.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "msg/MessageBox.h"

CPPMeetingList::CPPMeetingList(wxWindow* parent, CMeetingCore& core)
    : wxPanel(parent, kTemplateId), core_(core) {
    list_ = new CMeetingListCtrl(this, core.Meetings());
    // Made without a label, like the button below; SetLangText gives both their text.
    explain_ = new wxStaticText(this, IDC_EXPLAIN, wxString(), wxDefaultPosition, wxSize(-1, 16));
    info_ = CreateEdit(this, IDC_INFO);
    // The sizer gives the box no share of spare height, so this minimum sets its height and the
    // list takes the rest.
    info_->GetHwnd()->SetMinSize(wxSize(-1, 120));
    info_->AddLine("  ");
    enter_ = new wxButton(this, IDC_ENTER, wxString());
    enter_->Disable();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND);
    sizer->Add(explain_, 0, wxEXPAND | wxTOP, 4);
    sizer->Add(info_->GetHwnd(), 0, wxEXPAND);
    sizer->Add(enter_, 0, wxALIGN_RIGHT | wxTOP, 4);
    SetSizer(sizer);

    list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { ShowMeetingInfo(e.GetIndex()); });
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnDblclkMeeting(); });
    list_->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent& e) { OnRightClick(e.GetIndex()); });
    // A click on a heading sorts nothing.
    list_->Bind(wxEVT_LIST_COL_CLICK, [](wxListEvent&) {});
    enter_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDblclkMeeting(); });
}

// Defined here, where EditBox.h is included, because the header only declares IEditBox and the
// unique_ptr needs the full type to delete it.
CPPMeetingList::~CPPMeetingList() = default;

void CPPMeetingList::SetLangText() {
    explain_->SetLabel(wxString::FromUTF8(GetLangText("common", "MeetingExplain")));
    enter_->SetLabel(wxString::FromUTF8(GetLangText("common", "Enter")));
}

void CPPMeetingList::EnableEnter(bool enable) {
    enter_->Enable(enable);
}

void CPPMeetingList::ClearInfo() {
    info_->Clear();
}

wxWindow* CPPMeetingList::InfoWindow() const {
    return info_ ? info_->GetHwnd() : nullptr;
}

void CPPMeetingList::ShowMeetingInfo(long row) {
    const uint32_t meeting = list_->MeetingAt(row);
    MeetingInfo info;
    if (meeting == 0 || !core_.Meetings().GetMeetingInfo(meeting, info)) {
        EnableEnter(false);
        return;
    }
    EnableEnter(true);
    const std::string text = MeetingInfoText(info, core_.MeetingState().GetOwnUserId(), core_.Directory());
    info_->Clear();
    info_->AddLine(text);
}

void CPPMeetingList::OnDblclkMeeting() {
    // A nonzero meeting id means the user is still in a meeting, which has to be left before
    // another can be entered.
    if (core_.MeetingState().GetMeetingId() != 0) {
        LangMessageBox("MustLeaveMeeting", plat::ui::MB_OK);
        return;
    }
    // Uses the list's selection and not an event's row, because the enter button comes here too
    // and has no row.
    const uint32_t meeting = list_->MeetingAt(list_->SelectedRow());
    MeetingInfo info;
    if (meeting == 0 || !core_.Meetings().GetMeetingInfo(meeting, info)) return;
    selected_ = meeting;
    MeetingMode = static_cast<int32_t>(info.Plan().Mode());
    const uint32_t own = core_.MeetingState().GetOwnUserId();
    std::string password = info.Password();
    // A related user is not asked and enters with the password from the meeting's record; anyone
    // else must type it, and leaving the prompt without OK ends the attempt before anything is
    // sent.
    if (info.HasPassword() && !info.IsRelated(own)) {
        CEnterMeetingPWD prompt;
        if (prompt.DoModal(this) != CEnterMeetingPWD::kOk) return;
        password = prompt.Password();
    }
    core_.EnterMeeting(meeting, own, password);
}

void CPPMeetingList::OnRightClick(long row) {
    const uint32_t meeting = row >= 0 ? list_->MeetingAt(row) : 0;
    if (meeting == 0) {
        EnableEnter(false);
        return;
    }
    EnableEnter(true);
    selected_ = meeting;
    ListMenuContext context = CoreMenuContext(core_, host_);
    // The common context knows nothing of the clicked row, so the chairman of that meeting is
    // added for the menu.
    context.meetingChairman = core_.Meetings().GetChairman(meeting);
    const int id = PopupListMenu(*this, ListMenu::kMeetControl, context);
    if (id != 0 && host_.command) host_.command(id, 0);
}
