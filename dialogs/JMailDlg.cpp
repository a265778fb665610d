/*
 * Keeps one mail window, gathers a MailMessage from its fields and has a worker thread send it.
 * Create must come before the commands, as they work on the controls it makes; Open then fills in
 * the addresses and shows the window. OnSend reads the input on the UI thread and starts the
 * worker, which posts its result back so that Finish also runs on the UI thread. sending_ is set
 * from OnSend until Finish and blocks a second send. Attachments are held both as list rows and in
 * a map, tied together by a number stored with each row.
 */
#include "JMailDlg.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include <filesystem>

#include "base/LangText.h"
#include "msg/MessageBox.h"
#include "ui/DialogTemplate.h"
#include "ui/DlgItems.h"

namespace {

using plat::ui::ControlKind;
using D = CJMailDlg;

// The two Custom entries only reserve a place and an id; Create swaps them for the list and the
// gauge. Captions are left empty for SetLangText.
plat::ui::DialogTemplate MailTemplate() {
    return {"",
            300,
            236,
            {{ControlKind::Label, 258, "", 8, 10, 60, 8},
             {ControlKind::Edit, D::IDC_TO, "", 70, 8, 222, 12},
             {ControlKind::Label, 260, "", 8, 26, 60, 8},
             {ControlKind::Edit, D::IDC_FROM, "", 70, 24, 222, 12},
             {ControlKind::Label, 259, "", 8, 42, 60, 8},
             {ControlKind::Edit, D::IDC_SUBJECT, "", 70, 40, 222, 12},
             {ControlKind::Label, 262, "", 8, 58, 60, 8},
             {ControlKind::Custom, D::IDC_ATTACHMENTS, "", 70, 56, 170, 28},
             {ControlKind::Button, D::IDC_ADD_ATTACHMENT, "", 244, 56, 48, 14},
             {ControlKind::Label, 261, "", 8, 90, 60, 8},
             {ControlKind::Edit, D::IDC_BODY, "", 8, 100, 284, 104, plat::ui::kMultiLine},
             {ControlKind::Custom, D::IDC_PROGRESS, "", 8, 214, 150, 10, plat::ui::kHidden},
             {ControlKind::DefaultButton, D::IDC_SEND, "", 178, 212, 54, 14},
             {ControlKind::Button, D::IDC_EXIT, "", 238, 212, 54, 14}}};
}

}  // namespace

CJMailDlg::CJMailDlg(std::function<std::string()> ownName, std::function<std::string()> smtpServer)
    : ownName_(std::move(ownName)), smtpServer_(std::move(smtpServer)) {}

// The join waits for a running send, so destruction can take as long as SendMail does; destroying
// a joinable std::thread would end the process. A result already queued for the UI thread finds
// alive_ expired afterwards and does not touch the object.
CJMailDlg::~CJMailDlg() {
    if (worker_.joinable()) worker_.join();
    if (window_) window_->Destroy();
}

void CJMailDlg::Create(wxWindow* parent) {
    if (window_) return;
    window_ = new plat::ui::TemplateDialog(parent, MailTemplate());
    window_->Hide();
    // Puts a real control where the template left a placeholder, taking over its rectangle and
    // visibility. The placeholder goes first, so the id is never used by two controls at once. The
    // gauge therefore starts hidden, as the template says.
    auto replace = [this](int id, auto make) {
        wxWindow* place = plat::ui::GetDlgItem(window_, id);
        const wxRect r = place->GetRect();
        const bool shown = place->IsShown();
        place->Destroy();
        auto* control = make(r);
        control->Show(shown);
        return control;
    };
    list_ = replace(IDC_ATTACHMENTS, [this](const wxRect& r) {
        return new wxListCtrl(window_, IDC_ATTACHMENTS, r.GetPosition(), r.GetSize(),
                              wxLC_LIST | wxLC_SINGLE_SEL);
    });
    progress_ = replace(IDC_PROGRESS, [this](const wxRect& r) {
        return new wxGauge(window_, IDC_PROGRESS, 100, r.GetPosition(), r.GetSize());
    });
    // The list was created after all template controls and would come last in the tab order; this
    // puts it behind the subject.
    list_->MoveAfterInTabOrder(plat::ui::GetDlgItem(window_, IDC_SUBJECT));
    list_->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent& e) {
        // DeleteSelectedAttachment works on the selection and not on the clicked row, so the row
        // under the pointer has to be selected first.
        list_->SetItemState(e.GetIndex(), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxMenu menu;
        menu.Append(IDM_DELETE_ATTACHMENT, wxString::FromUTF8(GetLangText("jmail", "DeleteAttachment")));
        menu.Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { DeleteSelectedAttachment(); }, IDM_DELETE_ATTACHMENT);
        window_->PopupMenu(&menu);
    });
    window_->OnCommand(IDC_ADD_ATTACHMENT, [this] {
        wxFileDialog dialog(window_, wxEmptyString, wxEmptyString, wxEmptyString, "All|*",
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK) AddAttachment(dialog.GetPath().utf8_string());
    });
    window_->OnCommand(IDC_SEND, [this] { OnSend(); });
    window_->OnCommand(IDC_EXIT, [this] { OnExit(); });
    SetLangText();
}

void CJMailDlg::SetLangText() {
    if (!window_) return;
    window_->SetTitle(wxString::FromUTF8(GetLangText("jmail", "SendEmail")));
    const std::pair<int, LangKey> labels[] = {{258, LangKey{"jmail", "RecipientsEmail"}},
                                              {260, LangKey{"jmail", "AddresserEmail"}},
                                              {259, LangKey{"jmail", "Subject"}},
                                              {262, LangKey{"jmail", "Attachment"}},
                                              {261, LangKey{"jmail", "Body"}},
                                              {IDC_ADD_ATTACHMENT, LangKey{"jmail", "AttachmentBut"}},
                                              {IDC_SEND, LangKey{"jmail", "Send"}},
                                              {IDC_EXIT, LangKey{"jmail", "Exit"}}};
    for (const auto& [id, key] : labels) plat::ui::SetDlgItemText(window_, id, GetLangText(key));
}

void CJMailDlg::Open(const std::string& from, const std::string& to) {
    // Before Create there are no fields to fill. Subject, body and attachments are left as they
    // are; OnExit is what empties them.
    if (!window_) return;
    plat::ui::SetDlgItemText(window_, IDC_FROM, from);
    plat::ui::SetDlgItemText(window_, IDC_TO, to);
    window_->Show();
    window_->Raise();
}

void CJMailDlg::AddAttachment(const std::string& path) {
    // Numbers are not handed out again after a deletion, unlike row indexes, which shift. Adding
    // three files gives 0, 1 and 2; deleting the second leaves numbers 0 and 2 in rows 0 and 1,
    // and the next file gets 3.
    const uint32_t number = nextNumber_++;
    attachments_[number] = path;
    // The row shows just the file name, while the map keeps the full path that the send needs.
    const long item = list_->InsertItem(list_->GetItemCount(),
                                        wxString::FromUTF8(std::filesystem::path(path).filename().string()));
    list_->SetItemData(item, number);
}

void CJMailDlg::DeleteSelectedAttachment() {
    const long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (item < 0) return;
    // The number must be read before the row is deleted, because it is stored with the row.
    attachments_.erase(static_cast<uint32_t>(list_->GetItemData(item)));
    list_->DeleteItem(item);
}

void CJMailDlg::EnableInputs(bool enable) {
    // The exit button is not in this list, so the window can still be closed while a mail is being
    // sent.
    for (int id : {IDC_SEND, IDC_TO, IDC_FROM, IDC_SUBJECT, IDC_ATTACHMENTS, IDC_ADD_ATTACHMENT, IDC_BODY})
        plat::ui::EnableDlgItem(window_, id, enable);
}

void CJMailDlg::OnSend() {
    if (sending_) return;
    MailMessage m;
    m.to = TrimBlanks(plat::ui::GetDlgItemText(window_, IDC_TO));
    m.from = TrimBlanks(plat::ui::GetDlgItemText(window_, IDC_FROM));
    // A bad recipient stops the send with everything still in place for correction. A bad sender,
    // below, does not: it is replaced by the text from the language file.
    if (!LooksLikeEmailAddress(m.to) || !SafeHeaderText(m.to)) {
        LangMessageBox("FillRightReceiveEmail", plat::ui::MB_OK, window_->Handle());
        return;
    }
    if (!LooksLikeEmailAddress(m.from) || !SafeHeaderText(m.from))
        m.from = GetLangText("send_email", "Sender");
    m.fromName = ownName_ ? ownName_() : std::string();
    m.subject = plat::ui::GetDlgItemText(window_, IDC_SUBJECT);
    m.body = MailBodyWithFooter(plat::ui::GetDlgItemText(window_, IDC_BODY),
                                GetLangText("send_email", "AppendText1"),
                                GetLangText("send_email", "AppendText2"));
    // The message gets its own copy of the map, so clearing the attachments later does not affect
    // a send in progress.
    m.attachments = attachments_;
    const std::string server = MailServerFor(smtpServer_ ? smtpServer_() : std::string(), m.to);

    // Everything the worker needs is read here, on the UI thread, and the inputs are off before it starts.
    EnableInputs(false);
    // A fixed mark on the gauge's scale of 100, not a measured progress; the next change comes in
    // Finish.
    progress_->SetValue(35);
    progress_->Show();
    // The thread of an earlier send has done its work but stays joinable, and assigning to a
    // joinable std::thread would end the process.
    if (worker_.joinable()) worker_.join();
    sending_ = true;
    worker_ = std::thread([this, m = std::move(m), server, alive = std::weak_ptr<bool>(alive_)] {
        std::string error;
        const bool ok = SendMail(m, server, &error);
        // Controls may only be touched on the UI thread, so the worker just queues the result. By
        // the time it runs the dialog may be gone, hence the check of the weak pointer before
        // Finish.
        wxTheApp->CallAfter([this, ok, alive] {
            if (alive.lock()) Finish(ok);
        });
    });
}

// After a success OnExit empties and hides the window; after a failure the texts and attachments
// stay, so the user can try again. The sent_ callback comes last and already sees Sending() as
// false.
void CJMailDlg::Finish(bool ok) {
    sending_ = false;
    EnableInputs(true);
    if (ok) {
        progress_->SetValue(100);
        progress_->Hide();
        LangMessageBox("SendSuccess", plat::ui::MB_OK);
        OnExit();
        progress_->SetValue(0);
    } else {
        LangMessageBox("MailServerError", plat::ui::MB_OK);
        progress_->SetValue(0);
    }
    if (sent_) sent_(ok);
}

// Serves both the exit button and a successful send. The window is only hidden, ready for the next
// Open, and rows and map are emptied together so that they keep matching.
void CJMailDlg::OnExit() {
    for (int id : {IDC_TO, IDC_FROM, IDC_SUBJECT, IDC_BODY}) plat::ui::SetDlgItemText(window_, id, "");
    list_->DeleteAllItems();
    attachments_.clear();
    EnableInputs(true);
    window_->Hide();
}
