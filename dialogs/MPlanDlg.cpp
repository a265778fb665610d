/*
 * Shows a modal dialog where a notice is typed and users are ticked, then sends the notice to each
 * ticked user through the port. DoModal builds the window, fills the list and blocks until the
 * dialog ends; row clicks and the All box change only picked_ and the mark column, and OnOK reads
 * the result. users_, picked_ and the list rows share one index, so they are filled together and
 * the rows must keep their order.
 */
#include "MPlanDlg.h"

#include "UserRows.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "controls/MLListCtrl.h"
#include "msg/MessageBox.h"
#include "ui/DialogTemplate.h"
#include "ui/DlgItems.h"

namespace {

using plat::ui::ControlKind;
constexpr char kSection[] = "plan_meeting";

plat::ui::DialogTemplate PlanTemplate() {
    return {"",
            230,
            210,
            {{ControlKind::Edit, CMPlanDlg::IDC_NOTICE, "", 8, 8, 214, 60, plat::ui::kMultiLine},
             {ControlKind::Label, 2101, "", 8, 76, 100, 8},
             {ControlKind::CheckBox, CMPlanDlg::IDC_ALL, "", 150, 75, 72, 10},
             {ControlKind::Custom, CMPlanDlg::IDC_LIST, "", 8, 88, 214, 94},
             {ControlKind::DefaultButton, plat::ui::IDOK, "", 108, 190, 54, 14},
             {ControlKind::Button, plat::ui::IDCANCEL, "", 168, 190, 54, 14}}};
}

}  // namespace

void CMPlanDlg::Build(wxWindow* parent) {
    window_ = new plat::ui::TemplateDialog(parent, PlanTemplate());
    // The template only reserves the list's place. The rectangle is read before the placeholder is
    // destroyed, and the real list then takes over both its position and its id.
    wxWindow* placeholder = plat::ui::GetDlgItem(window_, IDC_LIST);
    const wxRect r = placeholder->GetRect();
    placeholder->Destroy();
    list_ = new CMLListCtrl(window_, IDC_LIST, r.GetPosition(), r.GetSize(),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    // A window created last would come last in the tab order, after the buttons, so the list is
    // moved to follow the All box.
    list_->MoveAfterInTabOrder(plat::ui::GetDlgItem(window_, IDC_ALL));
    list_->InsertColumn(0, wxString::FromUTF8(GetLangText(kSection, "ID")), wxLIST_FORMAT_LEFT, 60);
    list_->InsertColumn(1, wxString::FromUTF8(GetLangText(kSection, "Name")), wxLIST_FORMAT_LEFT, 80);
    list_->InsertColumn(2, wxString::FromUTF8(GetLangText(kSection, "State")), wxLIST_FORMAT_LEFT, 60);
    list_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        int flags = 0;
        const long row = list_->HitTest(e.GetPosition(), flags);
        if (row >= 0 && (flags & wxLIST_HITTEST_ONITEM)) OnClickRow(row);
        // Without Skip the list control would not get the click for its own selection and focus
        // handling.
        e.Skip();
    });
    window_->SetTitle(wxString::FromUTF8(GetLangText(kSection, "PlanMeeting")));
    plat::ui::SetDlgItemText(window_, plat::ui::IDCANCEL, GetLangText(kSection, "Cancel"));
    plat::ui::SetDlgItemText(window_, plat::ui::IDOK, GetLangText(kSection, "Sure"));
    plat::ui::SetDlgItemText(window_, IDC_ALL, GetLangText(kSection, "All"));
    plat::ui::SetDlgItemText(window_, 2101, GetLangText(kSection, "SelectUser"));
    window_->OnCommand(IDC_ALL, [this] { OnAll(); });
    window_->OnCommand(plat::ui::IDOK, [this] { OnOK(); });
}

void CMPlanDlg::ShowRow(size_t row) {
    list_->SetItemText(
        static_cast<long>(row), 2,
        picked_[row] ? FromUtf8(GetLangText("common", "Check"), CodePageInfo::Instance().SystemCodePage())
                     : std::string());
}

int CMPlanDlg::DoModal(wxWindow* parent) {
    Build(parent);
    plat::ui::CheckDlgButton(window_, IDC_ALL, false);
    users_ = FillUserRows(*list_, port_.Users());
    // Each run starts with nothing ticked, matching the All box cleared above.
    picked_.assign(users_.size(), false);
    window_->CentreOnParent();
    window_->DoModal();
    window_->Destroy();
    window_ = nullptr;
    list_ = nullptr;
    return 0;
}

void CMPlanDlg::OnClickRow(long row) {
    // Rows beyond picked_ are ignored, so this may also be called directly with an arbitrary row
    // number.
    if (row < 0 || static_cast<size_t>(row) >= picked_.size()) return;
    picked_[static_cast<size_t>(row)] = !picked_[static_cast<size_t>(row)];
    ShowRow(static_cast<size_t>(row));
}

void CMPlanDlg::OnAll() {
    const bool all = plat::ui::IsDlgButtonChecked(window_, IDC_ALL);
    for (size_t r = 0; r < picked_.size(); ++r) {
        picked_[r] = all;
        ShowRow(r);
    }
}

void CMPlanDlg::OnOK() {
    const wxString typed = wxString::FromUTF8(plat::ui::GetDlgItemText(window_, IDC_NOTICE));
    // The length counts characters of the typed text, before the conversion to the code page: 256
    // are accepted, while 257 send nothing and leave the dialog open with the text still in it.
    if (typed.length() > kMaxNotice) return;
    const std::string notice = FromUtf8(typed.utf8_string(), CodePageInfo::Instance().SystemCodePage());
    bool any = false;
    for (size_t r = 0; r < users_.size(); ++r) {
        if (!picked_[r]) continue;
        port_.SendNote(users_[r], notice);
        any = true;
    }
    // With no row ticked no note has gone out; the message says so, and the dialog ends in either
    // case.
    if (!any) LangMessageBox("InfoNoUsers", plat::ui::MB_OK, window_->Handle());
    window_->EndDialog(0);
}
