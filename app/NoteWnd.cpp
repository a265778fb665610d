/*
 * Shows one dialog for both writing a note and reading one. A received note starts in the
 * read-only view, and its first button turns the dialog into a writing one; the next press sends.
 * A new note starts in the writing state. The input handler keeps the text within kMaxInput and
 * the button enabled only when there is text. A timer drives the reminder's beeps until it has run
 * out or the note is answered, and every way out goes through End, which stops that timer.
 */
#include "NoteWnd.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "base/LangText.h"
#include "controls/ColorEditWnd.h"

namespace {

wxString Wx(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

}  // namespace

// Creates the controls of both states at once and then hides the one not needed, so replying only
// has to swap visibility.
CNoteDlg::CNoteDlg(wxWindow* parent, bool received, uint32_t peer, const std::wstring& peerName,
                   const std::wstring& note, Sender sender)
    : wxDialog(parent, wxID_ANY, Wx(GetLangText("note", "Note")), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | (received ? wxSTAY_ON_TOP : 0)),
      received_(received),
      peer_(peer),
      peerName_(peerName),
      sender_(std::move(sender)),
      timer_(this) {
    SetBackgroundColour(wxColour(0xF4, 0xF6, 0xF9));
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, 2039, Wx(GetLangText("note", "ID"))), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(this, IDC_PEERID, wxString::Format("%u", peer)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(this, 2022, Wx(GetLangText("note", "Name"))), 0, wxALIGN_CENTER_VERTICAL);
    nameView_ = new ColorEditWnd(this, IDC_VIEW, wxDefaultPosition, wxSize(260, 24));
    nameView_->SetText(peerName);
    grid->Add(nameView_, 1, wxEXPAND);

    input_ = new wxTextCtrl(this, IDC_INPUT, wxString(), wxDefaultPosition, wxSize(340, 150), wxTE_MULTILINE);
    input_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnInputChanged(); });
    noteView_ = new ColorEditWnd(this, IDC_VIEW, wxDefaultPosition, wxSize(340, 150));
    noteView_->SetText(note);

    first_ = new wxButton(this, wxID_OK,
                          Wx(received ? GetLangText("note", "Reply") : GetLangText("note", "Send")));
    auto* cancel = new wxButton(this, wxID_CANCEL, Wx(GetLangText("note", "Cancel")));
    first_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressFirstButton(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(wxID_CANCEL); });
    // The close event is handled here without being skipped, so closing by the title bar ends the
    // dialog exactly as Cancel does.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { End(wxID_CANCEL); });

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(first_, 0, wxRIGHT, 8);
    buttons->Add(cancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);
    top->Add(noteView_, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(input_, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    // Fitted while the note view and the input box are both still visible, so the dialog has room
    // for both; the Layout below then gives the hidden one's space to the other.
    SetSizerAndFit(top);
    if (received_) {
        input_->Hide();
        first_->Enable();
        noteView_->SetFocus();
    } else {
        noteView_->Hide();
        first_->Enable(false);
        input_->SetFocus();
    }
    Layout();
    CentreOnScreen();
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnReminder(); });
    timer_.Start(NoteReminder::kPeriodMs);
}

void CNoteDlg::SetInput(const wxString& text) {
    // ChangeValue sends no text event, so the handler is called by hand to update the button.
    input_->ChangeValue(text.Left(kMaxInput));
    OnInputChanged();
}

void CNoteDlg::OnInputChanged() {
    // A multi-line box has no length limit of its own on GTK.
    if (input_->GetValue().length() > static_cast<size_t>(kMaxInput)) {
        // ChangeValue rather than SetValue, so that cutting the text does not call this handler
        // again. The cursor is then put back at the end, where typing goes on.
        input_->ChangeValue(input_->GetValue().Left(kMaxInput));
        input_->SetInsertionPointEnd();
    }
    first_->Enable(!input_->GetValue().empty());
}

// The first press on a received note only switches to writing; replied_ makes the second press
// fall through to sending.
void CNoteDlg::PressFirstButton() {
    if (received_ && !replied_) {
        replied_ = true;
        // Opening the reply box already counts as an answer: the next tick is silent and stops the
        // timer, even if nothing is sent.
        reminder_.SetReplied();
        input_->Clear();
        noteView_->Hide();
        input_->Show();
        first_->SetLabel(Wx(GetLangText("note", "Send")));
        first_->Enable(false);
        Layout();
        input_->SetFocus();
        return;
    }
    const std::string text = input_->GetValue().utf8_string();
    if (text.empty()) return;
    // The sender runs before End, since End may schedule this dialog for destruction.
    if (sender_) sender_(peer_, text);
    End(wxID_OK);
}

void CNoteDlg::OnReminder() {
    // Tick must come before the Running test, because it is Tick that ends the reminder. The
    // thirtieth tick still beeps and then stops the timer.
    if (reminder_.Tick()) wxBell();
    if (!reminder_.Running()) timer_.Stop();
}

void CNoteDlg::End(int code) {
    timer_.Stop();
    // A modal dialog only leaves its loop and stays with the caller that showed it; a modeless one
    // has no such caller and destroys itself.
    if (IsModal()) {
        EndModal(code);
    } else {
        Hide();
        Destroy();
    }
}
