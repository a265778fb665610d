/*
 * Runs the dialog that fills the caller's RecordOptions with a record path and a splitting choice.
 * The constructor fixes the proposed name and shows it behind the record folder; Browse changes
 * only the folder, and OK writes the options and ends the dialog. The folder is one string shared
 * by the whole program, so a folder picked in one dialog is where the next one starts.
 */
#include "RecordBrowse.h"

#include <wx/dirdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <cstdlib>
#include <ctime>

#include "RecordNames.h"
#include "base/LangText.h"

namespace {

using plat::ui::ControlKind;

plat::ui::DialogTemplate BrowseTemplate() {
    return {"Record Option",
            236,
            110,
            {
                {ControlKind::Label, CRecordBrowse::IDC_FILELABEL, "File name:", 7, 9, 50, 10},
                {ControlKind::Edit, CRecordBrowse::IDC_PATH, "", 7, 21, 176, 13, plat::ui::kReadOnly},
                {ControlKind::Button, CRecordBrowse::IDC_BROWSE, "Browse...", 188, 20, 41, 15},
                {ControlKind::RadioButton, CRecordBrowse::IDC_ONEFILE, "One file", 7, 43, 200, 11,
                 plat::ui::kGroup},
                {ControlKind::RadioButton, CRecordBrowse::IDC_SEVERAL, "Several files", 7, 58, 200, 11},
                {ControlKind::Label, CRecordBrowse::IDC_INTRO_A, "A new file every", 19, 74, 70, 10},
                {ControlKind::Edit, CRecordBrowse::IDC_MINUTES, "30", 92, 72, 30, 13},
                {ControlKind::Label, CRecordBrowse::IDC_INTRO_B, "minutes", 127, 74, 80, 10},
                {ControlKind::DefaultButton, plat::ui::IDOK, "OK", 124, 91, 50, 14},
                {ControlKind::Button, plat::ui::IDCANCEL, "Cancel", 179, 91, 50, 14},
            }};
}

wxString Wx(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

}  // namespace

// The initializer runs once, at the first call: HOME "/home/a" gives "/home/a/", and a missing or
// empty HOME gives "/". Callers can assign through the reference, so whoever writes must keep the
// closing slash, because paths are made by plain concatenation.
std::string& CRecordBrowse::RecordFolder() {
    static std::string folder = [] {
        const char* home = std::getenv("HOME");
        std::string f = home && *home ? home : "/";
        if (f.back() != '/') f += '/';
        return f;
    }();
    return folder;
}

CRecordBrowse::CRecordBrowse(wxWindow* parent, RecordOptions& options, const std::string& title)
    : TemplateDialog(parent, BrowseTemplate()), options_(options) {
    // The time is read once here, so the name keeps the moment the dialog was made, however late
    // OK is pressed.
    name_ = ProposedRecordName(title, std::time(nullptr));
    ShowPath();
    static_cast<wxRadioButton*>(FindWindow(IDC_ONEFILE))->SetValue(true);
    auto* minutes = static_cast<wxTextCtrl*>(FindWindow(IDC_MINUTES));
    minutes->SetValidator(wxTextValidator(wxFILTER_DIGITS));
    minutes->ChangeValue("30");
    const struct {
        int id;
        LangKey key;
    } texts[] = {
        {IDC_FILELABEL, LangKey{"RecordOption", "FileName"}},
        {IDC_BROWSE, LangKey{"RecordOption", "Browser"}},
        {IDC_ONEFILE, LangKey{"RecordOption", "SingleVolume"}},
        {IDC_SEVERAL, LangKey{"RecordOption", "MultiVolume"}},
        {IDC_INTRO_A, LangKey{"RecordOption", "Intro_A"}},
        {IDC_INTRO_B, LangKey{"RecordOption", "Intro_B"}},
        {plat::ui::IDOK, LangKey{"RecordOption", "OK"}},
        {plat::ui::IDCANCEL, LangKey{"RecordOption", "Cancel"}},
    };
    for (const auto& t : texts) {
        const std::string text = GetLangText(t.key);
        // An empty text keeps the template's English label.
        if (!text.empty()) FindWindow(t.id)->SetLabel(Wx(text));
    }
    const std::string caption = GetLangText("RecordOption", "Title");
    if (!caption.empty()) SetTitle(Wx(caption));
    OnCommand(IDC_BROWSE, [this] {
        wxDirDialog picker(this, wxString(), Wx(RecordFolder()));
        if (picker.ShowModal() == wxID_OK) TakeFolder(picker.GetPath().utf8_string());
    });
    OnCommand(plat::ui::IDOK, [this] { OnOK(); });
}

void CRecordBrowse::ShowPath() {
    static_cast<wxTextCtrl*>(FindWindow(IDC_PATH))->ChangeValue(Wx(RecordFolder() + name_));
}

void CRecordBrowse::TakeFolder(const std::string& folder) {
    if (folder.empty()) return;
    // The slash is added only when absent, so "/" stays "/" and "/data" becomes "/data/".
    RecordFolder() = folder.back() == '/' ? folder : folder + '/';
    ShowPath();
}

void CRecordBrowse::OnOK() {
    options_.path = RecordFolder() + name_;
    if (static_cast<wxRadioButton*>(FindWindow(IDC_ONEFILE))->GetValue()) {
        // minutesPerFile is not touched here and keeps whatever the caller put in it.
        options_.split = 0;
    } else {
        long minutes = 0;
        const wxString digits = static_cast<wxTextCtrl*>(FindWindow(IDC_MINUTES))->GetValue();
        // An empty field, or a number that does not fit 32 bits, counts as 0, and 0 turns
        // splitting off: "30" gives split 1 with 30 minutes, "0" gives split 0.
        if (!digits.ToLong(&minutes) || minutes < 0 || minutes > INT32_MAX) minutes = 0;
        options_.minutesPerFile = static_cast<int32_t>(minutes);
        options_.split = minutes != 0 ? 1 : 0;
    }
    EndDialog(plat::ui::IDOK);
}
