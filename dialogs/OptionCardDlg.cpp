/*
 * Builds the options dialog in code, fills its two pages from the configuration and runs it
 * modally. Settings go from the configuration into the pages when the dialog opens, and come back
 * only through OnOK. The window and page pointers are valid only while DoModal runs, since the
 * dialog lives on its stack; they are cleared before it returns.
 */
#include "OptionCardDlg.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include <filesystem>
#include <system_error>

#include "GeneralTab.h"
#include "base/LangText.h"
#include "meeting/ClientConfig.h"

int COptionCardDlg::DoModal(wxWindow* parent, const std::function<void(COptionCardDlg&)>& opened) {
    wxDialog dialog(parent, kTemplateId, "");
    window_ = &dialog;
    tabs_ = new wxNotebook(&dialog, IDC_TABS);
    general_ = new CGeneralTab(tabs_, config_.forbid_auto_id == 1);
    senior_ = new CSeniorTab(tabs_, actions_);
    tabs_->AddPage(general_, "", true);
    tabs_->AddPage(senior_, "", false);

    general_->LoadSettings(LoadGeneralTab(config_));
    std::error_code ec;
    // This must precede the loading of the senior page, so that the page shows the full sound
    // paths and OK does not write the short ones back.
    MakeSoundPathsAbsolute(config_, std::filesystem::current_path(ec));
    senior_->LoadSettings(LoadSeniorTab(config_));
    // Saved at once, so that the cleared first_run mark and the new paths last even if the dialog
    // is cancelled.
    config_.Save();

    auto* ok = new wxButton(&dialog, IDC_OK, "");
    auto* cancel = new wxButton(&dialog, IDC_CANCEL, "");
    ok->SetDefault();
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
    dialog.Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    // The buttons must exist by now, as their labels are set by looking them up by id, and the
    // sizer below needs the final texts to fit the dialog.
    SetLangText();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(cancel);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(tabs_, 1, wxEXPAND | wxALL, 8);
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    dialog.SetSizerAndFit(all);
    dialog.CentreOnParent();
    // ShowModal blocks, so the callback is queued beforehand and runs from the dialog's own event
    // loop.
    if (opened) wxTheApp->CallAfter([this, opened] { opened(*this); });
    dialog.ShowModal();
    window_ = nullptr;
    tabs_ = nullptr;
    general_ = nullptr;
    senior_ = nullptr;
    return 0;
}

void COptionCardDlg::SetLangText() {
    // Outside DoModal there is no window to label, and the call does nothing.
    if (!window_) return;
    window_->SetTitle(wxString::FromUTF8(GetLangText("Option_Card", "OptionCard")));
    tabs_->SetPageText(0, wxString::FromUTF8(GetLangText("Option_Card", "General")));
    tabs_->SetPageText(1, wxString::FromUTF8(GetLangText("Option_Card", "Senior")));
    window_->FindWindow(IDC_OK)->SetLabel(wxString::FromUTF8(GetLangText("enter_meeting_pwd", "Sure")));
    window_->FindWindow(IDC_CANCEL)->SetLabel(wxString::FromUTF8(GetLangText("enter_meeting_pwd", "Cancel")));
    senior_->SetLang();
    general_->SetLang();
}

void COptionCardDlg::SelectTab(int tab) {
    if (tabs_) tabs_->SetSelection(static_cast<size_t>(tab));
}

void COptionCardDlg::OnOK() {
    SaveGeneralTab(general_->SaveSettings(), config_);
    config_.Save();
    SaveSeniorTab(senior_->SaveSettings(), config_);
    config_.Save();
    window_->EndModal(0);
}

void COptionCardDlg::OnCancel() {
    // The check makes a call without a running dialog harmless, as EndModal is valid only for a
    // modal one.
    if (window_ && window_->IsModal()) window_->EndModal(0);
}
