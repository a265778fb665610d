#pragma once
// CFileTransmit: the window that lists this client's file transfers, one row per transfer with its
// progress, and the program's file-transfer engine: it relays the engine's packets to the peer user and
// turns the engine's notices into row updates on the UI thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileCtrl.h"
#include "base/LangText.h"

#include <wx/dialog.h>
#include <wx/weakref.h>

class CMLListCtrl;

class CFileTransmit : public filexfer::CFileCtrl {
public:
    static constexpr int kListId = 251;
    static constexpr int kDeleteTransfer = 267;  // the transfer menu's one command
    static constexpr int kColumns = 7;

    // Hands bytes to the peer user through the login channel's relay; false when they did not go.
    using Relay = std::function<bool(uint32_t user, const uint8_t* data, uint32_t length)>;

    explicit CFileTransmit(Relay relay, bool startTimer = true);
    ~CFileTransmit() override;

    // Creates the window, hidden (UI thread).
    void CreateWindow(wxWindow* parent);
    // Labels from section [file_tran] of the current language: the title "FileTran", the headings from
    // the section's first seven keys in file order, every row's direction and state, and the offer
    // title "AccTipText" of [wsprintf_set].
    void SetLangText();
    // Command 267: the first selected row goes; a live transfer behind it is cancelled.
    void DeleteSelectedTransfer();

    int SendPacket(const uint8_t* data, uint32_t length, uint32_t peerUser) override;
    wxDialog* Window() const { return window_.get(); }
    CMLListCtrl* List() const { return window_ ? list_ : nullptr; }

protected:
    std::string ChooseFileToSend() override;
    // Asks on the UI thread: the offered name in a yes/no box, then where to save it.
    void OnOffer(const filexfer::FileOffer& offer) override;
    // Where to save an accepted offer; empty when the user cancelled.
    virtual std::string ChooseSavePath(const std::string& offeredName);

    void OnNewTransfer(uint32_t handle, const std::string& path, uint32_t size, uint32_t ownUser,
                       uint32_t peerUser, bool sending) override;
    void OnTransferStart(uint32_t handle, bool sending) override;
    void OnTransferProgress(uint32_t handle, int percent, uint32_t rate, bool sending) override;
    void OnTransferRefused(uint32_t handle, bool sending) override;
    void OnTransferInterrupted(uint32_t handle, bool sending) override;
    void OnTransferOver(uint32_t handle, bool sending) override;
    void OnTransferError(uint32_t handle, bool sending) override;

private:
    struct Row {
        bool sending;
        LangKey state;  // the text of column 6
    };
    // Runs fn on the UI thread while this object lives.
    void OnUi(std::function<void()> fn);
    long FindRow(uint32_t handle) const;
    // Column 6 of the transfer's row becomes the state's text; ended rows drop their handle.
    void SetState(uint32_t handle, const LangKey& key, bool ended);
    void ShowMenu();
    // The columns share the list's width as 8:16:8:6:6:6, the state column taking the rest.
    void FitColumns();

    Relay relay_;
    // The window goes with its parent (the main window) when that is destroyed first.
    wxWeakRef<wxDialog> window_;
    CMLListCtrl* list_ = nullptr;  // valid while window_ is
    std::vector<Row> rows_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
