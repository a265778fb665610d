/*
 * Shows the servers found by a directory query and passes the chosen one to the login window.
 * Create must run before replies can be seen; a reply is moved to the UI thread, merged into
 * entries_ if accepted, and drawn anew by Refill, whose rows follow entries_ so that a double
 * click can use the row as an index. An empty entries_ is shown as one failure text.
 */
#include "ClientChoiceDlg.h"

#include <wx/listbox.h>

#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "ui/DlgItems.h"

namespace {

plat::ui::DialogTemplate ChoiceTemplate() {
    using plat::ui::ControlKind;
    return {"Servers", 160, 120, {{ControlKind::ListBox, CClientChoiceDlg::IDC_SERVERS, "", 7, 7, 146, 106}}};
}

std::string FailedText() {
    return GetLangText("others", "ConnectToServerFailed");
}

}  // namespace

CClientChoiceDlg::CClientChoiceDlg()
    : socket_(
          [weak = std::weak_ptr<bool>(alive_), this](DirectoryReply kind, std::vector<ServerEntry> entries) {
              plat::ui::RunOnUiThread(
                  [weak, this, kind, entries = std::move(entries)] {
                      // Checked on the UI thread at the time of the call: a reply still queued
                      // after the destructor reset alive_ is dropped without touching this.
                      if (weak.lock()) OnReply(kind, entries);
                  },
                  false);
          }) {}

CClientChoiceDlg::~CClientChoiceDlg() {
    socket_.Close();
    alive_.reset();
    if (window_) window_->Destroy();
}

void CClientChoiceDlg::Create() {
    if (window_) return;
    window_ = new plat::ui::TemplateDialog(nullptr, ChoiceTemplate());
    window_->Hide();
    if (auto* list = dynamic_cast<wxListBox*>(plat::ui::GetDlgItem(window_, IDC_SERVERS)))
        list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnDblclkServer(); });
}

void CClientChoiceDlg::OnReply(DirectoryReply kind, const std::vector<ServerEntry>& entries) {
    if (window_) window_->Show();
    // The window is shown even for this kind, but entries_ and the list stay as they are.
    if (kind == DirectoryReply::NotAReply) return;
    if (kind == DirectoryReply::Accepted) MergeServerEntries(entries_, entries);
    Refill();
}

void CClientChoiceDlg::Refill() {
    auto* list = window_ ? dynamic_cast<wxListBox*>(plat::ui::GetDlgItem(window_, IDC_SERVERS)) : nullptr;
    if (!list) return;
    list->Clear();
    const int codePage = CodePageInfo::Instance().SystemCodePage();
    for (const ServerEntry& e : entries_) list->Append(wxString::FromUTF8(ToUtf8(e.name, codePage)));
    if (entries_.empty()) list->Append(wxString::FromUTF8(FailedText()));
}

void CClientChoiceDlg::OnDblclkServer() {
    if (!window_) return;
    window_->Hide();
    auto* list = dynamic_cast<wxListBox*>(plat::ui::GetDlgItem(window_, IDC_SERVERS));
    if (!list) return;
    const int row = list->GetSelection();
    if (row == wxNOT_FOUND) return;
    // The failure text stands in a row with no server behind it.
    if (list->GetString(row).utf8_string() == FailedText()) return;
    if (static_cast<size_t>(row) >= entries_.size()) return;
    const ServerEntry& e = entries_[row];
    plat::ui::PostMessage(login_, WM_CONNECTSERVER, e.addressNet, e.port);
}
