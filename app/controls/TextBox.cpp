/*
 * Feeds narrow and wide text through one path, AddOnTop, which inserts at position 0 and scrolls
 * back there, so the latest line is in view after each add.
 */
#include "controls/TextBox.h"

CTextBox::CTextBox(wxWindow* parent, int id)
    : ctrl_(new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL | wxBORDER_SUNKEN)) {}

int CTextBox::GetLineCount() {
    // wxTextCtrl counts one line even when empty, so an empty value is tested first and gives 0.
    return ctrl_->GetValue().empty() ? 0 : ctrl_->GetNumberOfLines();
}

int CTextBox::Clear() {
    ctrl_->Clear();
    return 0;
}

void CTextBox::AddOnTop(const wxString& line) {
    if (ctrl_->IsEmpty()) {
        ctrl_->SetValue(line);
    } else {
        ctrl_->SetInsertionPoint(0);
        ctrl_->WriteText(line + "\n");
    }
    ctrl_->SetInsertionPoint(0);
    ctrl_->ShowPosition(0);
}

void CTextBox::AddLine(std::string_view text) {
    AddOnTop(wxString::FromUTF8(text.data(), text.size()));
}

void CTextBox::AddLineW(std::wstring_view text) {
    AddOnTop(wxString(text.data(), text.size()));
}
