/*
 * Asks for a meeting's password in a small modal dialog and keeps the entry in password_. All the
 * work is in DoModal, which blocks until the user confirms or leaves, then returns kOk or kCancel;
 * password_ is filled only on kOk. An empty entry can't be confirmed.
 */
#include "EnterMeetingPWD.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/LangText.h"

namespace {

constexpr char kSection[] = "enter_meeting_pwd";

wxString Text(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

}  // namespace

int CEnterMeetingPWD::DoModal(wxWindow* parent) {
    // Drops the entry of an earlier run, so that after a cancel no old password remains.
    password_.clear();
    wxDialog dialog(parent, kTemplateId, Text(GetLangText(kSection, "EnterMeetingPWD")));
    auto* intro = new wxStaticText(&dialog, 2115, Text(GetLangText(kSection, "Intro")));
    auto* label = new wxStaticText(&dialog, 2028, Text(GetLangText(kSection, "PWD")));
    auto* edit = new wxTextCtrl(&dialog, IDC_PASSWORD, wxString(), wxDefaultPosition, wxSize(180, -1),
                                wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    auto* ok = new wxButton(&dialog, IDC_OK, Text(GetLangText(kSection, "Sure")));
    auto* cancel = new wxButton(&dialog, IDC_CANCEL, Text(GetLangText(kSection, "Cancel")));
    // The edit starts empty, so the button starts disabled; from then on the handler below follows
    // the text.
    ok->Disable();
    edit->Bind(wxEVT_TEXT, [edit, ok](wxCommandEvent&) { ok->Enable(!edit->GetValue().empty()); });
    // Reads the edit before EndModal. Capturing locals by reference works because ShowModal below
    // blocks until the dialog has ended.
    auto finish = [&](int result) {
        if (result == kOk) password_ = edit->GetValue().utf8_string();
        dialog.EndModal(result == kOk ? wxID_OK : wxID_CANCEL);
    };
    ok->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { finish(kOk); });
    edit->Bind(wxEVT_TEXT_ENTER, [&](wxCommandEvent&) {
        // Enter bypasses the button, so the rule against an empty password is tested here too.
        if (ok->IsEnabled()) finish(kOk);
    });
    cancel->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { finish(kCancel); });

    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    line->Add(edit, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(cancel);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(intro, 0, wxALL, 10);
    all->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    all->Add(buttons, 0, wxEXPAND | wxALL, 10);
    dialog.SetSizerAndFit(all);
    dialog.CentreOnParent();
    edit->SetFocus();
    return dialog.ShowModal() == wxID_OK ? kOk : kCancel;
}
