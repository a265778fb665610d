/*
 * Runs a modal form that edits an existing meeting and sends the result through the port. The
 * caller's SetMeeting comes first, then DoModal builds the window, and the show event fills the
 * user list, the description and the stored roles from fresh meeting data. Clicks change grid_ and
 * the list is redrawn from it, so grid_ holds the truth about roles and both share one row index.
 * OK fetches the meeting once more, builds the changed plan on its stored one and sends the
 * requests.
 */
#include "ChangeMeetingInfoDlg.h"

#include "UserRows.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "controls/MLListCtrl.h"
#include "msg/MessageBox.h"
#include "ui/DialogTemplate.h"
#include "ui/DlgItems.h"

namespace {

using plat::ui::ControlKind;
using D = CChangeMeetingInfoDlg;
constexpr char kSection[] = "create_meeting";
// Indexed by mode: Build goes from mode to button, TickedMode back from button to mode. The ids
// are not in numeric order, so the position counts, not the id.
constexpr int kModeButtons[] = {D::IDC_MODE0, D::IDC_MODE1, D::IDC_MODE2, D::IDC_MODE3};
// A hidden button of the mode group: the toolkit keeps one button of a group ticked, so a stored mode
// without a button of its own ticks this one.
constexpr int kNoModeButton = 1099;
// In dialog units: from 122 down to 196, between the label at 112 and the buttons at 202. Build
// makes the list by hand, as the template has no entry for it.
const wxRect kListUnits(8, 122, 254, 74);

plat::ui::DialogTemplate ChangeTemplate() {
    return {"",
            270,
            222,
            {{ControlKind::Label, 2022, "", 8, 10, 52, 8},
             {ControlKind::Edit, D::IDC_NAME, "", 62, 8, 130, 12},
             {ControlKind::Label, 2028, "", 8, 26, 52, 8},
             {ControlKind::Edit, D::IDC_PASSWORD, "", 62, 24, 130, 12, plat::ui::kPassword},
             {ControlKind::Label, 2024, "", 8, 42, 52, 8},
             {ControlKind::Edit, D::IDC_DESCRIPTION, "", 62, 40, 200, 28, plat::ui::kMultiLine},
             {ControlKind::GroupBox, 2110, "", 6, 72, 258, 36},
             {ControlKind::RadioButton, D::IDC_MODE0, "", 12, 82, 122, 10, plat::ui::kGroup},
             {ControlKind::RadioButton, D::IDC_MODE1, "", 138, 82, 122, 10},
             {ControlKind::RadioButton, D::IDC_MODE2, "", 12, 94, 122, 10},
             {ControlKind::RadioButton, D::IDC_MODE3, "", 138, 94, 122, 10},
             {ControlKind::RadioButton, kNoModeButton, "", 0, 0, 1, 1, plat::ui::kHidden},
             {ControlKind::Label, 2023, "", 8, 112, 52, 8},
             {ControlKind::DefaultButton, plat::ui::IDOK, "", 148, 202, 54, 14},
             {ControlKind::Button, plat::ui::IDCANCEL, "", 208, 202, 54, 14}}};
}

// The edit's text cut to chars characters, in the code page; shortened further, by whole characters, until
// it fits the record's field of fieldBytes (with its terminator), so that the request is never refused.
std::string EditText(wxWindow* dialog, int id, size_t chars, size_t fieldBytes, int codePage) {
    // Example with a field of 30 bytes: 29 characters of two bytes each make 58, so characters are
    // dropped until 14 remain with 28 bytes; 15 would make 30 and leave no room for the
    // terminator. Cutting the text before converting, instead of the bytes after it, never splits
    // a multi-byte character.
    wxString text = wxString::FromUTF8(plat::ui::GetDlgItemText(dialog, id)).Left(chars);
    std::string bytes = FromUtf8(text.utf8_string(), codePage);
    while (bytes.size() >= fieldBytes && !text.empty()) {
        text.RemoveLast();
        bytes = FromUtf8(text.utf8_string(), codePage);
    }
    return bytes;
}

}  // namespace

CChangeMeetingInfoDlg::CChangeMeetingInfoDlg(MeetingFormPort& port) : port_(port) {}

CChangeMeetingInfoDlg::~CChangeMeetingInfoDlg() = default;

void CChangeMeetingInfoDlg::SetMeeting(uint32_t meeting, std::string name, std::string password,
                                       uint32_t mode) {
    meeting_ = meeting;
    name_ = std::move(name);
    password_ = std::move(password);
    mode_ = mode;
}

void CChangeMeetingInfoDlg::Build(wxWindow* parent) {
    window_ = new plat::ui::TemplateDialog(parent, ChangeTemplate());
    const wxRect r = window_->MapDialogRect(kListUnits);
    list_ = new CMLListCtrl(window_, IDC_LIST, r.GetPosition(), r.GetSize(),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    // The list is created after the template's controls, so without this it would come last in tab
    // order, behind the buttons.
    list_->MoveAfterInTabOrder(plat::ui::GetDlgItem(window_, IDC_MODE3));
    SetUpRoleList(*list_, [this](long row, int column) { OnClickCell(row, column); });
    window_->OnCommand(plat::ui::IDOK, [this] { OnOK(); });
    // Bound before DoModal shows the window, so the first show event already fills the list.
    window_->Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        OnShow(e.IsShown());
        e.Skip();
    });
    // Needs list_, since it also sets the column headings.
    SetLangText();
    plat::ui::SetDlgItemText(window_, IDC_PASSWORD, password_);
    plat::ui::SetDlgItemText(window_, IDC_NAME, name_);
    // A stored mode of 4 or more, such as 7, ticks the hidden button; TickedMode then finds none
    // of the four and returns 7, so the mode survives an OK unchanged.
    plat::ui::CheckDlgButton(window_, mode_ < 4 ? kModeButtons[mode_] : kNoModeButton, true);
}

void CChangeMeetingInfoDlg::SetLangText() {
    const std::pair<int, LangKey> labels[] = {{plat::ui::IDOK, LangKey{"common", "OK"}},
                                              {plat::ui::IDCANCEL, LangKey{"common", "Cancel"}},
                                              {2022, LangKey{"plan_meeting", "MeetName"}},
                                              {2028, LangKey{"common", "Password"}},
                                              {2110, LangKey{"common", "Mode"}},
                                              {IDC_MODE0, LangKey{kSection, "Unlimited MeetingUser request"}},
                                              {IDC_MODE1, LangKey{kSection, "Allow three request freely"}},
                                              {IDC_MODE2, LangKey{kSection, "ChairmanControlMode"}},
                                              {IDC_MODE3, LangKey{kSection, "AutoOpenMode"}},
                                              {2024, LangKey{kSection, "Explain"}},
                                              {2023, LangKey{kSection, "User"}}};
    for (const auto& [id, key] : labels) plat::ui::SetDlgItemText(window_, id, GetLangText(key));
    window_->SetTitle(wxString::FromUTF8(GetLangText("meet_control", "ChangeSetting")));
    SetRoleHeadings(*list_);
}

int CChangeMeetingInfoDlg::DoModal(wxWindow* parent) {
    Build(parent);
    window_->CentreOnParent();
    const int result = window_->DoModal();
    window_->Destroy();
    // Cleared so that a hide event still coming from the dying window ends at OnShow's first
    // check.
    window_ = nullptr;
    list_ = nullptr;
    grid_.SetUsers({});
    return result == plat::ui::IDOK ? plat::ui::IDOK : plat::ui::IDCANCEL;
}

void CChangeMeetingInfoDlg::OnShow(bool show) {
    if (!window_ || !list_) return;
    if (!show) {
        list_->DeleteAllItems();
        grid_.SetUsers({});
        return;
    }
    grid_.SetUsers(FillUserRows(*list_, port_.Users()));
    MeetingInfo info;
    // Without the meeting's data the users stay listed, but no stored role is marked or drawn.
    if (!port_.GetMeetingInfo(meeting_, info)) return;
    plat::ui::SetDlgItemText(window_, IDC_DESCRIPTION,
                             ToUtf8(info.Description(), static_cast<int>(info.Plan().CodePage())));
    grid_.MarkPlan(info.Plan());
    for (size_t r = 0; r < grid_.Size(); ++r) ShowRow(r);
}

void CChangeMeetingInfoDlg::ShowRow(size_t row) {
    ShowRoleRow(*list_, grid_, row);
}

void CChangeMeetingInfoDlg::OnClickCell(long row, int column) {
    if (row < 0 || static_cast<size_t>(row) >= grid_.Size()) return;
    grid_.Toggle(static_cast<size_t>(row), column);
    // A secretary click can affect more than the clicked row, so all rows are redrawn.
    if (column == MeetingRoleGrid::kSecretary) {
        for (size_t r = 0; r < grid_.Size(); ++r) ShowRow(r);
    } else {
        ShowRow(static_cast<size_t>(row));
    }
}

uint32_t CChangeMeetingInfoDlg::TickedMode() const {
    for (uint32_t m = 0; m < 4; ++m)
        if (plat::ui::IsDlgButtonChecked(window_, kModeButtons[m])) return m;
    return mode_;
}

void CChangeMeetingInfoDlg::OnOK() {
    MeetingInfo info;
    if (!port_.GetMeetingInfo(meeting_, info)) {
        // The meeting left the list meanwhile: there is no plan to start from, so nothing goes out.
        window_->EndDialog(plat::ui::IDCANCEL);
        return;
    }
    // Grid, mode and texts are all read before EndDialog, since hiding the window empties the
    // grid.
    const MeetingPlan plan = BuildChangePlan(info.Plan(), grid_, TickedMode());
    // The plan's own code page, the same one OnShow decodes the description with, so the text goes
    // back in the encoding it came in.
    const int codePage = static_cast<int>(info.Plan().CodePage());
    const std::string description =
        EditText(window_, IDC_DESCRIPTION, kDescriptionChars, MeetingInfo::kDescriptionSize, codePage);
    const std::string password =
        EditText(window_, IDC_PASSWORD, kPasswordChars, MeetingInfo::kPasswordSize, codePage);
    const std::string name = EditText(window_, IDC_NAME, kNameChars, MeetingInfo::kNameSize, codePage);
    port_.ChangeMeetingName(meeting_, name);
    port_.ChangeMeetingPassword(meeting_, password);
    port_.ChangeMeetingDescription(meeting_, description);
    port_.ChangeMeetingRoles(meeting_, plan);
    window_->EndDialog(plat::ui::IDOK);
}
