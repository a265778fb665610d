/*
 * Finds a dialog's control by id and reads or changes it according to its actual class, found with
 * dynamic_cast. The helpers all go through GetDlgItem and turn its null result into false or an
 * empty text.
 */
#include "ui/DlgItems.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textentry.h>

namespace plat::ui {

wxWindow* GetDlgItem(wxWindow* dialog, int id) {
    // Negative ids are refused because wxID_ANY and the ids the toolkit assigns are negative.
    if (!dialog || id < 0) return nullptr;
    wxWindow* w = dialog->FindWindow(id);
    // FindWindow tests the dialog's own id before its children, so a hit on the dialog itself is
    // not a control.
    return w == dialog ? nullptr : w;
}

bool ShowDlgItem(wxWindow* dialog, int id, bool show) {
    wxWindow* w = GetDlgItem(dialog, id);
    if (!w) return false;
    w->Show(show);
    return true;
}

bool EnableDlgItem(wxWindow* dialog, int id, bool enable) {
    wxWindow* w = GetDlgItem(dialog, id);
    if (!w) return false;
    w->Enable(enable);
    return true;
}

bool CheckDlgButton(wxWindow* dialog, int id, bool checked) {
    wxWindow* w = GetDlgItem(dialog, id);
    if (auto* box = dynamic_cast<wxCheckBox*>(w)) {
        box->SetValue(checked);
        return true;
    }
    if (auto* radio = dynamic_cast<wxRadioButton*>(w)) {
        // The toolkit clears a radio button only by checking another of its group.
        radio->SetValue(checked);
        // Reading the state back gives true for clearing a button that was already clear.
        return radio->GetValue() == checked;
    }
    return false;
}

bool IsDlgButtonChecked(wxWindow* dialog, int id) {
    wxWindow* w = GetDlgItem(dialog, id);
    if (auto* box = dynamic_cast<wxCheckBox*>(w)) return box->GetValue();
    if (auto* radio = dynamic_cast<wxRadioButton*>(w)) return radio->GetValue();
    return false;
}

bool SetDlgItemText(wxWindow* dialog, int id, const std::string& text) {
    wxWindow* w = GetDlgItem(dialog, id);
    if (!w) return false;
    // The drop-down list is tested first because a combo box is a wxTextEntry as well; an editable
    // one takes the second branch.
    auto* combo = dynamic_cast<wxComboBox*>(w);
    if (combo && combo->HasFlag(wxCB_READONLY)) {
        // A drop-down list shows only its own items: the text selects one of them.
        const int index = combo->FindString(wxString::FromUTF8(text), true);
        if (index == wxNOT_FOUND) return false;
        combo->SetSelection(index);
    } else if (auto* entry = dynamic_cast<wxTextEntry*>(w)) {
        // SetValue also sends a text event, so handlers bound to the control run.
        entry->SetValue(wxString::FromUTF8(text));
    } else {
        w->SetLabel(wxString::FromUTF8(text));
    }
    return true;
}

std::string GetDlgItemText(wxWindow* dialog, int id) {
    wxWindow* w = GetDlgItem(dialog, id);
    if (!w) return {};
    if (auto* entry = dynamic_cast<wxTextEntry*>(w)) return entry->GetValue().utf8_string();
    return w->GetLabel().utf8_string();
}

}  // namespace plat::ui
