/*
 * Builds the options page for start-up and automatic login and moves its values between the
 * controls and a GeneralTabValues. The constructor creates the controls without captions, and
 * SetLang fills those in by control id, so the page needs a SetLang call before it is readable and
 * can take another one after a language change. LoadSettings and SaveSettings mirror each other
 * over the same ids. Between the two calls the controls themselves hold the state, since the class
 * has no data members of its own.
 */
#include "GeneralTab.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/LangText.h"
#include "ui/DlgItems.h"

namespace {

using T = CGeneralTab;
constexpr char kSection[] = "Opt_GeneralTab";

}  // namespace

CGeneralTab::CGeneralTab(wxWindow* parent, bool forbidAutoName) : wxPanel(parent, 302) {
    auto* all = new wxBoxSizer(wxVERTICAL);
    // The captions stay empty here because SetLang finds each control by its id and sets the text.
    for (int id : {T::IDC_RUN_WIZ, T::IDC_MIN_HIDE, T::IDC_ENTER_TIP})
        all->Add(new wxCheckBox(this, id, ""), 0, wxLEFT | wxTOP, 8);

    auto* login = new wxStaticBoxSizer(new wxStaticBox(this, IDS_LOGIN_GROUP, ""), wxVERTICAL);
    // Two columns, labels on the left and edits on the right; column 1 takes up the spare width,
    // so the edits grow with the page.
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    // Each call must add exactly two cells, label then edit, because the grid fills its columns in
    // the order of the Add calls.
    auto row = [&](int labelId, int editId, long style) {
        grid->Add(new wxStaticText(this, labelId, ""), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxTextCtrl(this, editId, "", wxDefaultPosition, wxSize(180, -1), style), 1, wxEXPAND);
    };
    login->Add(new wxCheckBox(this, IDC_AUTO_LOGIN, ""), 0, wxALL, 4);
    row(IDS_USER_ID, IDC_USER_ID, 0);
    row(IDS_PASSWORD, IDC_PASSWORD, wxTE_PASSWORD);
    login->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    // With forbidAutoName set, no controls with the ids IDC_AUTO_NAME, IDS_NAME and IDC_NAME
    // exist. SetLang, LoadSettings and SaveSettings still address these ids, so the plat::ui
    // helpers have to cope with an id that has no control.
    if (!forbidAutoName) {
        // The anonymous login: its box and the name row under the password row.
        auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
        nameRow->Add(new wxStaticText(this, IDS_NAME, ""), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        nameRow->Add(new wxTextCtrl(this, IDC_NAME, "", wxDefaultPosition, wxSize(180, -1)), 1);
        login->Add(new wxCheckBox(this, IDC_AUTO_NAME, ""), 0, wxALL, 4);
        login->Add(nameRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    }
    all->Add(login, 0, wxEXPAND | wxALL, 8);

    auto* meeting = new wxStaticBoxSizer(new wxStaticBox(this, IDS_MEETING_GROUP, ""), wxVERTICAL);
    meeting->Add(new wxCheckBox(this, IDC_AUTO_MEETING, ""), 0, wxALL, 4);
    auto* meetingRow = new wxBoxSizer(wxHORIZONTAL);
    meetingRow->Add(new wxStaticText(this, IDS_MEETING, ""), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    meetingRow->Add(new wxTextCtrl(this, IDC_MEETING, "", wxDefaultPosition, wxSize(180, -1)), 1);
    meeting->Add(meetingRow, 0, wxEXPAND | wxALL, 4);
    all->Add(meeting, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    // The panel takes over the whole sizer tree here and deletes it with itself; the controls
    // belong to the panel as their parent.
    SetSizer(all);
}

void CGeneralTab::SetLang() {
    // A new control with a caption needs a row in this table, or it stays blank. The two group
    // boxes are in it as well, since they were created with ids of their own.
    const std::pair<int, LangKey> labels[] = {{IDC_RUN_WIZ, LangKey{kSection, "FirstyRun"}},
                                              {IDC_MIN_HIDE, LangKey{kSection, "MinHide"}},
                                              {IDC_ENTER_TIP, LangKey{kSection, "EnterMeetingTip"}},
                                              {IDC_AUTO_LOGIN, LangKey{kSection, "AutoLoginID"}},
                                              {IDS_USER_ID, LangKey{kSection, "UserID"}},
                                              {IDS_PASSWORD, LangKey{kSection, "UserPSW"}},
                                              {IDC_AUTO_NAME, LangKey{kSection, "AutoLoginName"}},
                                              {IDS_NAME, LangKey{kSection, "UserName"}},
                                              {IDC_AUTO_MEETING, LangKey{kSection, "CheckAutoMeet"}},
                                              {IDS_MEETING, LangKey{kSection, "MeetingName"}},
                                              {IDS_LOGIN_GROUP, LangKey{kSection, "AutoLogin"}},
                                              {IDS_MEETING_GROUP, LangKey{kSection, "AutoLoginMeet"}}};
    for (const auto& [id, key] : labels) plat::ui::SetDlgItemText(this, id, GetLangText(key));
    // Translated captions differ in width, so the sizers have to place everything again.
    Layout();
}

// Each field set here has its counterpart in SaveSettings; a new option must be added to both, or
// its value is lost when the page is read back.
void CGeneralTab::LoadSettings(const GeneralTabValues& v) {
    plat::ui::CheckDlgButton(this, IDC_RUN_WIZ, v.runWizard);
    plat::ui::CheckDlgButton(this, IDC_MIN_HIDE, v.minimiseHides);
    plat::ui::CheckDlgButton(this, IDC_ENTER_TIP, v.enterMeetingTip);
    plat::ui::CheckDlgButton(this, IDC_AUTO_LOGIN, v.autoLogin);
    plat::ui::SetDlgItemText(this, IDC_USER_ID, v.userId);
    plat::ui::SetDlgItemText(this, IDC_PASSWORD, v.password);
    plat::ui::CheckDlgButton(this, IDC_AUTO_NAME, v.autoName);
    plat::ui::SetDlgItemText(this, IDC_NAME, v.autoLoginName);
    plat::ui::CheckDlgButton(this, IDC_AUTO_MEETING, v.autoMeeting);
    plat::ui::SetDlgItemText(this, IDC_MEETING, v.meetingName);
}

GeneralTabValues CGeneralTab::SaveSettings() const {
    // The cast lets this const method pass itself to the plat::ui helpers; the calls below only
    // read from the controls.
    auto* self = const_cast<CGeneralTab*>(this);
    GeneralTabValues v;
    v.runWizard = plat::ui::IsDlgButtonChecked(self, IDC_RUN_WIZ);
    v.minimiseHides = plat::ui::IsDlgButtonChecked(self, IDC_MIN_HIDE);
    v.enterMeetingTip = plat::ui::IsDlgButtonChecked(self, IDC_ENTER_TIP);
    v.autoLogin = plat::ui::IsDlgButtonChecked(self, IDC_AUTO_LOGIN);
    v.userId = plat::ui::GetDlgItemText(self, IDC_USER_ID);
    v.password = plat::ui::GetDlgItemText(self, IDC_PASSWORD);
    v.autoName = plat::ui::IsDlgButtonChecked(self, IDC_AUTO_NAME);
    v.autoLoginName = plat::ui::GetDlgItemText(self, IDC_NAME);
    v.autoMeeting = plat::ui::IsDlgButtonChecked(self, IDC_AUTO_MEETING);
    v.meetingName = plat::ui::GetDlgItemText(self, IDC_MEETING);
    return v;
}
