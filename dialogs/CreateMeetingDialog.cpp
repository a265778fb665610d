/*
 * Runs a modal form that gathers a new meeting's texts, mode, times and roles and sends it through
 * the port. DoModal builds the window, sets the defaults, fills the user list and waits; the
 * command handlers then work on three things: the controls, grid_ with the roles and mode_ with
 * the ticked mode. List rows and grid_ share one index, and after a grid change the touched rows
 * are redrawn from it. OnOK turns it all into a plan, creates the meeting, asks for the list and
 * sends the invitations, in that order.
 */
#include "CreateMeetingDialog.h"

#include <wx/datectrl.h>
#include <wx/timectrl.h>

#include <algorithm>

#include "UserRows.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "controls/MLListCtrl.h"
#include "msg/MessageBox.h"
#include "ui/DialogTemplate.h"
#include "ui/DlgItems.h"

namespace {

using plat::ui::ControlKind;
using D = CCreateMeetingDialog;
constexpr char kSection[] = "create_meeting";

plat::ui::DialogTemplate CreateTemplate() {
    return {"",
            330,
            262,
            {{ControlKind::Label, 2022, "", 8, 10, 54, 8},
             {ControlKind::Edit, D::IDC_NAME, "", 64, 8, 110, 12},
             {ControlKind::Label, 2026, "", 180, 10, 140, 8},
             {ControlKind::Label, 2015, "", 8, 26, 54, 8},
             {ControlKind::Edit, D::IDC_PASSWORD, "", 64, 24, 110, 12, plat::ui::kPassword},
             {ControlKind::Label, 2027, "", 180, 23, 144, 16},
             {ControlKind::Label, 2024, "", 8, 42, 54, 8},
             {ControlKind::Edit, D::IDC_DESCRIPTION, "", 64, 40, 258, 24, plat::ui::kMultiLine},
             {ControlKind::Label, 2094, "", 8, 72, 54, 8},
             {ControlKind::Custom, D::IDC_BEGIN, "", 64, 69, 200, 14},
             {ControlKind::Label, 2095, "", 8, 90, 54, 8},
             {ControlKind::Edit, D::IDC_HOURS, "", 64, 88, 24, 12},
             {ControlKind::Label, 2096, "", 92, 90, 24, 8},
             {ControlKind::Edit, D::IDC_MINUTES, "", 118, 88, 24, 12},
             {ControlKind::Label, 2036, "", 146, 90, 24, 8},
             {ControlKind::CheckBox, D::IDC_JOIN, "", 180, 89, 74, 10},
             {ControlKind::CheckBox, D::IDC_NO_RECORD, "", 256, 89, 70, 10},
             {ControlKind::GroupBox, 2025, "", 6, 104, 318, 40},
             {ControlKind::RadioButton, D::IDC_MODE0, "", 12, 114, 150, 10, plat::ui::kGroup},
             {ControlKind::RadioButton, D::IDC_MODE1, "", 166, 114, 150, 10},
             {ControlKind::RadioButton, D::IDC_MODE2, "", 12, 128, 150, 10},
             {ControlKind::RadioButton, D::IDC_MODE3, "", 166, 128, 150, 10},
             {ControlKind::Label, 2023, "", 8, 150, 54, 8},
             {ControlKind::CheckBox, D::IDC_ALL, "", 64, 149, 80, 10},
             {ControlKind::Custom, D::IDC_LIST, "", 8, 162, 314, 72},
             {ControlKind::DefaultButton, D::IDC_SURE, "", 148, 242, 54, 14},
             {ControlKind::Button, D::IDC_CLEAR, "", 208, 242, 54, 14},
             {ControlKind::Button, D::IDC_CANCEL, "", 268, 242, 54, 14}}};
}

// Replaces a placeholder panel by the control made for its place.
template <typename Make>
auto* OverPlaceholder(wxWindow* dialog, int id, Make make) {
    // The rectangle is read before Destroy, as the placeholder is gone afterwards; the new control
    // can then take over its id. SetSize applies the place, so make may create the control with
    // default geometry.
    wxWindow* placeholder = plat::ui::GetDlgItem(dialog, id);
    const wxRect r = placeholder->GetRect();
    placeholder->Destroy();
    auto* control = make(r);
    control->SetSize(r);
    return control;
}

}  // namespace

CCreateMeetingDialog::CCreateMeetingDialog(MeetingFormPort& port) : port_(port) {}

CCreateMeetingDialog::~CCreateMeetingDialog() = default;

void CCreateMeetingDialog::Build(wxWindow* parent) {
    window_ = new plat::ui::TemplateDialog(parent, CreateTemplate());
    list_ = OverPlaceholder(window_, IDC_LIST, [this](const wxRect&) {
        return new CMLListCtrl(window_, IDC_LIST, wxDefaultPosition, wxDefaultSize,
                               wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    });
    const wxRect begin = plat::ui::GetDlgItem(window_, IDC_BEGIN)->GetRect();
    plat::ui::GetDlgItem(window_, IDC_BEGIN)->Destroy();
    date_ = new wxDatePickerCtrl(window_, IDC_BEGIN, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                 wxDP_DROPDOWN);
    time_ = new wxTimePickerCtrl(window_, wxID_ANY);
    // GTK's pickers need more height than the row's edits: centred on the row at their best height.
    const int height = std::max({begin.height, date_->GetBestSize().y, time_->GetBestSize().y});
    // For a row 28 pixels high and pickers wanting 34, this gives 28 - 34 = -6, halved to -3: they
    // start 3 pixels above the row and end 3 below it.
    const int top = begin.y + (begin.height - height) / 2;
    // The date gets eleven twentieths: of 200 pixels, half is 110, the date takes 108 with a gap
    // of 2, and the time the remaining 90.
    const int half = begin.width * 11 / 20;
    date_->SetSize(begin.x, top, half - 2, height);
    time_->SetSize(begin.x + half, top, begin.width - half, height);
    // The pickers and the list were created last; without these moves the Tab key would reach them
    // after the buttons.
    date_->MoveAfterInTabOrder(plat::ui::GetDlgItem(window_, IDC_DESCRIPTION));
    time_->MoveAfterInTabOrder(date_);
    list_->MoveAfterInTabOrder(plat::ui::GetDlgItem(window_, IDC_ALL));

    SetUpRoleList(*list_, [this](long row, int column) { OnClickCell(row, column); });

    window_->OnCommand(IDC_ALL, [this] { OnAll(); });
    window_->OnCommand(IDC_CLEAR, [this] { OnClear(); });
    window_->OnCommand(IDC_CANCEL, [this] { OnCancel(); });
    // The toolkit's own cancel command takes the same path as the form's Cancel button, so both
    // clear the form first.
    window_->OnCommand(plat::ui::IDCANCEL, [this] { OnCancel(); });
    window_->OnCommand(IDC_SURE, [this] { OnOK(); });
    const std::pair<int, uint32_t> modes[] = {{IDC_MODE0, 0}, {IDC_MODE1, 1}, {IDC_MODE2, 2}, {IDC_MODE3, 3}};
    for (const auto& [id, mode] : modes) window_->OnCommand(id, [this, m = mode] { OnMode(m); });
    SetLangText();
}

void CCreateMeetingDialog::SetLangText() {
    window_->SetTitle(wxString::FromUTF8(GetLangText(kSection, "CreatMeeting")));
    const std::pair<int, LangKey> labels[] = {
        {2022, LangKey{kSection, "Name"}},
        {2015, LangKey{kSection, "PSW"}},
        {2023, LangKey{kSection, "User"}},
        {2024, LangKey{kSection, "Explain"}},
        {2025, LangKey{kSection, "Item"}},
        {IDC_ALL, LangKey{kSection, "All"}},
        {IDC_CANCEL, LangKey{kSection, "Cancel"}},
        {IDC_CLEAR, LangKey{kSection, "Clear"}},
        {IDC_SURE, LangKey{kSection, "Sure"}},
        {2026, LangKey{kSection, "*Necessary"}},
        {2027, LangKey{kSection, "*Not Necesary,Enter Meeting of no PSW Free"}},
        {2094, LangKey{kSection, "MeetingBeginTime"}},
        {2095, LangKey{kSection, "MeetingLastTime"}},
        {2096, LangKey{kSection, "Hour"}},
        {2036, LangKey{kSection, "Min"}},
        {IDC_JOIN, LangKey{kSection, "JoinAtOnce"}},
        {IDC_NO_RECORD, LangKey{kSection, "NotAllowRecord"}},
        {IDC_MODE0, LangKey{kSection, "Unlimited MeetingUser request"}},
        {IDC_MODE1, LangKey{kSection, "Allow three request freely"}},
        {IDC_MODE2, LangKey{kSection, "ChairmanControlMode"}},
        {IDC_MODE3, LangKey{kSection, "AutoOpenMode"}}};
    for (const auto& [id, key] : labels) plat::ui::SetDlgItemText(window_, id, GetLangText(key));
    SetRoleHeadings(*list_);
}

void CCreateMeetingDialog::Fill() {
    grid_.SetUsers(FillUserRows(*list_, port_.Users()));
}

void CCreateMeetingDialog::ShowRow(size_t row) {
    ShowRoleRow(*list_, grid_, row);
}

int CCreateMeetingDialog::DoModal(wxWindow* parent) {
    Build(parent);
    plat::ui::CheckDlgButton(window_, IDC_ALL, false);
    plat::ui::CheckDlgButton(window_, IDC_MODE2, true);
    // Called beside the tick so that mode_ and the port's mode match the button from the start,
    // even if the user never clicks one.
    OnMode(2);
    plat::ui::CheckDlgButton(window_, IDC_JOIN, true);
    SetBegin(static_cast<uint32_t>(wxDateTime::Now().GetTicks()));
    Fill();
    window_->CentreOnParent();
    window_->DoModal();
    window_->Destroy();
    window_ = nullptr;
    list_ = nullptr;
    return 0;
}

void CCreateMeetingDialog::OnClickCell(long row, int column) {
    if (row < 0 || static_cast<size_t>(row) >= grid_.Size()) return;
    if (grid_.Toggle(static_cast<size_t>(row), column)) plat::ui::CheckDlgButton(window_, IDC_ALL, false);
    if (column == MeetingRoleGrid::kSecretary) {
        for (size_t r = 0; r < grid_.Size(); ++r) ShowRow(r);
    } else {
        ShowRow(static_cast<size_t>(row));
    }
}

void CCreateMeetingDialog::OnAll() {
    grid_.SetAll(plat::ui::IsDlgButtonChecked(window_, IDC_ALL));
    for (size_t r = 0; r < grid_.Size(); ++r) ShowRow(r);
}

// Empties the texts and roles but leaves the begin time and the join and recording boxes as they
// are. The form opens in mode 2, yet after clearing it stands in mode 1.
void CCreateMeetingDialog::OnClear() {
    for (int id : {IDC_NAME, IDC_PASSWORD, IDC_DESCRIPTION, IDC_HOURS, IDC_MINUTES})
        plat::ui::SetDlgItemText(window_, id, "");
    grid_.SetAll(false);
    for (size_t r = 0; r < grid_.Size(); ++r) ShowRow(r);
    // The ticked button and the stored mode agree: "Allow three request freely".
    plat::ui::CheckDlgButton(window_, IDC_MODE1, true);
    plat::ui::CheckDlgButton(window_, IDC_ALL, false);
    OnMode(1);
}

void CCreateMeetingDialog::OnCancel() {
    OnClear();
    window_->EndDialog(0);
}

void CCreateMeetingDialog::OnMode(uint32_t mode) {
    mode_ = mode;
    port_.SetMeetingMode(static_cast<int32_t>(mode));
}

void CCreateMeetingDialog::SetBegin(uint32_t seconds) {
    const wxDateTime t(static_cast<time_t>(seconds));
    date_->SetValue(t);
    time_->SetValue(t);
}

uint32_t CCreateMeetingDialog::Begin() const {
    wxDateTime day = date_->GetValue();
    const wxDateTime clock = time_->GetValue();
    // Without a valid date the result is 0; without a valid clock time the date's own time of day
    // stays.
    if (!day.IsValid()) return 0;
    // A date of 5 March with a clock of 14:30:00 becomes 14:30:00 on 5 March, taken as local time
    // and turned into seconds by GetTicks.
    if (clock.IsValid())
        day.SetHour(clock.GetHour()).SetMinute(clock.GetMinute()).SetSecond(clock.GetSecond());
    return static_cast<uint32_t>(day.GetTicks());
}

void CCreateMeetingDialog::OnOK() {
    const int codePage = CodePageInfo::Instance().SystemCodePage();
    auto text = [&](int id) { return FromUtf8(plat::ui::GetDlgItemText(window_, id), codePage); };
    const std::string name = text(IDC_NAME);
    // Counts bytes in the code page, not characters: "ab" is refused, while two characters of two
    // bytes each make 4 and pass. The form stays open, so the user can go on typing.
    if (name.size() < 3) {
        LangMessageBox("MeetingMustHasName", plat::ui::MB_ICONINFORMATION, window_->Handle());
        return;
    }
    // Checked when OK is pressed, as the login may have ended while the form was open; the form
    // then closes with nothing sent.
    if (!port_.LoggedIn()) {
        window_->EndDialog(0);
        return;
    }
    // Set before the create request, so the choice is in place when an answer arrives: 1 to join
    // at once, 2 not to.
    port_.SetEnterAfterCreate(plat::ui::IsDlgButtonChecked(window_, IDC_JOIN) ? 1 : 2);
    // In minutes: 1 hour and 30 minutes give 1 * 60 + 30 = 90.
    const uint32_t length = DecimalOfEdit(plat::ui::GetDlgItemText(window_, IDC_HOURS)) * 60 +
                            DecimalOfEdit(plat::ui::GetDlgItemText(window_, IDC_MINUTES));
    // The code page is handed to the plan, from where the change form takes it to decode and
    // encode the meeting's texts.
    const MeetingPlan plan =
        BuildCreatePlan(grid_, mode_, plat::ui::IsDlgButtonChecked(window_, IDC_NO_RECORD), length, Begin(),
                        port_.CodePage());
    port_.CreateMeeting(name, text(IDC_PASSWORD), text(IDC_DESCRIPTION), plan);
    port_.RequestMeetingList();
    InviteUsers(name);
    window_->EndDialog(0);
}

// name must already be in the system code page, as OnOK passes it, because it is joined byte for
// byte to the converted invitation. Each user the grid lists as participator gets one note; with
// none listed nothing is sent.
void CCreateMeetingDialog::InviteUsers(const std::string& name) {
    const std::string invite =
        FromUtf8(GetLangText("others", "InviteJoinMeeting"), CodePageInfo::Instance().SystemCodePage()) +
        name + ".";
    for (uint32_t user : grid_.Users(MeetingRoleGrid::kParticipator)) port_.SendNote(user, invite);
}
