/*
 * Runs a small modal dialog with one edit box and turns what was typed into wire bytes. The
 * constructor lays out the template, sets the texts and limits the edit; Ask then runs the dialog
 * and reads the edit after it has ended.
 */
#include "OptionDlg.h"

#include <wx/textctrl.h>

#include "LaunchRules.h"
#include "PollUi.h"

using namespace plat::ui;

namespace {

const DialogTemplate kTemplate{"",
                               203,
                               71,
                               {
                                   {ControlKind::GroupBox, -1, "", 7, 0, 189, 64},
                                   {ControlKind::Edit, COptionDlg::kIdOption, "", 15, 17, 172, 15},
                                   {ControlKind::DefaultButton, IDOK, "", 27, 41, 50, 16},
                                   {ControlKind::Button, IDCANCEL, "", 122, 40, 50, 16},
                               }};

}  // namespace

COptionDlg::COptionDlg(wxWindow* parent, const std::string& languageFile)
    : TemplateDialog(parent, kTemplate) {
    texts_.Load(languageFile, "Poll Option", {"Please Input Option", "OK", "Cancel"});
    ballot::ApplyTexts(*this, texts_, "Please Input Option", {{IDOK, "OK"}, {IDCANCEL, "Cancel"}});
    auto* edit = static_cast<wxTextCtrl*>(FindWindow(kIdOption));
    // The edit counts characters but the wire limit counts bytes, so Ask still has to cut the
    // converted text.
    edit->SetMaxLength(ballot::kOptionInputMax);
    edit->SetFocus();
}

std::optional<std::string> COptionDlg::Ask() {
    // Only OK gives a value, even for an empty edit.
    if (DoModal() != IDOK) return std::nullopt;
    const auto* edit = static_cast<wxTextCtrl*>(FindWindow(kIdOption));
    return ballot::ToWireCut(std::string(edit->GetValue().utf8_str()), ballot::kOptionInputMax);
}
