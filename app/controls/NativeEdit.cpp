/*
 * Puts each new line in front of the control's text: both public adders turn their view into a
 * wxString and pass it to AddOnTop, which leaves the caret and the view at position 0.
 */
#include "controls/NativeEdit.h"

NativeEdit::NativeEdit(wxWindow* parent, int id)
    : ctrl_(new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL | wxBORDER_SUNKEN)) {}

int NativeEdit::GetLineCount() {
    return ctrl_->GetValue().empty() ? 0 : ctrl_->GetNumberOfLines();
}

int NativeEdit::Clear() {
    ctrl_->Clear();
    return 0;
}

void NativeEdit::AddOnTop(const wxString& line) {
    // The first line gets no newline, so adding a, b and c leaves "c\nb\na" without an empty last
    // row.
    if (ctrl_->IsEmpty()) {
        ctrl_->SetValue(line);
    } else {
        ctrl_->SetInsertionPoint(0);
        ctrl_->WriteText(line + "\n");
    }
    ctrl_->SetInsertionPoint(0);
    ctrl_->ShowPosition(0);
}

void NativeEdit::AddLine(std::string_view text) {
    AddOnTop(wxString::FromUTF8(text.data(), text.size()));
}

void NativeEdit::AddLineW(std::wstring_view text) {
    AddOnTop(wxString(text.data(), text.size()));
}
