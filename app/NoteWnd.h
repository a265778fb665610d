#pragma once
// CNoteDlg: the note window, in which a user writes a short note to another user, or reads a received
// note and replies to it. A received note's window is modeless and frees itself when it ends; one for
// writing runs modally. An unanswered note reminds with a beep once a minute.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <string>

#include "NoteReminder.h"

class ColorEditWnd;
class wxButton;
class wxTextCtrl;
class wxStaticText;

class CNoteDlg : public wxDialog {
public:
    static constexpr int kTemplateId = 161;
    static constexpr int kMaxInput = 512;
    enum : int { IDC_INPUT = 1011, IDC_PEERID = 1013, IDC_PEERNAME = 1014, IDC_VIEW = 1035 };
    // Sends a note (UTF-8): the core's note sending, in the system code page.
    using Sender = std::function<int(uint32_t user, const std::string& utf8)>;

    // received: the window shows note (from peer) and is modeless; else it composes a note to peer.
    CNoteDlg(wxWindow* parent, bool received, uint32_t peer, const std::wstring& peerName,
             const std::wstring& note, Sender sender);
    // The Send/Reply button: Reply turns the window into a composing one; Send sends and ends it.
    void PressFirstButton();
    void SetInput(const wxString& text);
    bool Received() const { return received_; }
    bool Replied() const { return replied_; }
    // The peer's name as the name view shows it.
    const std::wstring& PeerName() const { return peerName_; }
    const NoteReminder& Reminder() const { return reminder_; }

private:
    void End(int code);
    void OnInputChanged();
    void OnReminder();

    bool received_;
    bool replied_ = false;
    uint32_t peer_;
    std::wstring peerName_;
    Sender sender_;
    NoteReminder reminder_;
    wxTimer timer_;
    wxTextCtrl* input_ = nullptr;
    ColorEditWnd* noteView_ = nullptr;
    ColorEditWnd* nameView_ = nullptr;
    wxButton* first_ = nullptr;
};
