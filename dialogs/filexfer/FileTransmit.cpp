/*
 * Shows the engine's transfers as rows of a list window and asks the user about offers. The notice
 * handlers do no window work themselves: each hands its step to OnUi, which skips it once this
 * object is gone. A row is found by the handle kept as the list's item data, while rows_ holds, at
 * the same index, what is needed to translate the row again; the two must grow and shrink
 * together. When a transfer ends, its item data becomes 0, which cuts the row off from later
 * notices.
 */
#include "FileTransmit.h"

#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>

#include "base/LangText.h"
#include "controls/MLListCtrl.h"
#include "msg/MessageBox.h"
#include "sys/CodePage.h"
#include "ui/DialogTemplate.h"

namespace {

constexpr char kSection[] = "file_tran";
const char* const kHeadings[CFileTransmit::kColumns] = {"用户ID", "文件名", "大小",    "进度",
                                                        "速度",   "收/发",  "传输状态"};

LangKey Direction(bool sending) {
    return sending ? LangKey{kSection, "Send"} : LangKey{kSection, "Receive"};
}

}  // namespace

CFileTransmit::CFileTransmit(Relay relay, bool startTimer)
    : CFileCtrl(startTimer), relay_(std::move(relay)) {}

CFileTransmit::~CFileTransmit() {
    // Comes first, while this class's overrides can still be reached: once this body has ended,
    // virtual calls go to the base.
    Shutdown();
    *alive_ = false;
    if (window_) window_->Destroy();
}

// The relay's result is not passed on: 0 comes back even when the packet did not go. A lost block
// is asked for again by the receiver, which keeps requesting what it misses.
int CFileTransmit::SendPacket(const uint8_t* data, uint32_t length, uint32_t peerUser) {
    if (relay_) relay_(peerUser, data, length);
    return 0;
}

void CFileTransmit::OnUi(std::function<void()> fn) {
    // The task holds only a weak reference, so it may run after the destructor: then the lock
    // fails or the flag reads false, and fn, with its captured this, is not called.
    std::weak_ptr<bool> alive = alive_;
    plat::ui::RunOnUiThread(
        [alive, fn = std::move(fn)] {
            const auto a = alive.lock();
            if (a && *a) fn();
        },
        false);
}

void CFileTransmit::CreateWindow(wxWindow* parent) {
    if (window_) return;
    auto* window = new plat::ui::TemplateDialog(parent, {"File transfer", 360, 150, {}});
    window_ = window;
    list_ = new CMLListCtrl(window, kListId, wxDefaultPosition, window_->GetClientSize(),
                            wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    list_->SetColors(wxColour(0, 0, 0), wxColour(0x00, 0x48, 0xDC), wxColour(0xE8, 0xF7, 0xE4), 0, nullptr);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND);
    window_->SetSizer(sizer);
    for (int c = 0; c < kColumns; ++c) list_->InsertColumn(c, wxString::FromUTF8(kHeadings[c]));
    FitColumns();
    list_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        FitColumns();
    });
    // Closing only hides: the transfers go on and their rows keep changing.
    window_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { window_->Hide(); });
    list_->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent&) { ShowMenu(); });
    window_->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { DeleteSelectedTransfer(); }, kDeleteTransfer);
    window_->Hide();
}

void CFileTransmit::FitColumns() {
    // With a client width of 562, w is 560: the first six columns take 80, 160, 80, 60, 60 and 60,
    // together 500, and the last gets 58. What the integer divisions cut off also falls to the
    // last column, which is kept at 20 or more.
    const int w = list_->GetClientSize().x - 2;
    const int widths[] = {w * 8 / 56, w * 16 / 56, w * 8 / 56, w * 6 / 56, w * 6 / 56, w * 6 / 56};
    int used = 0;
    for (int c = 0; c < 6; ++c) {
        list_->SetColumnWidth(c, widths[c]);
        used += widths[c];
    }
    list_->SetColumnWidth(6, std::max(w - used - 2, 20));
}

void CFileTransmit::ShowMenu() {
    wxMenu menu;
    std::string label = CurrentLanguageFile()->GetSection("menu_file_tran").GetKeyAt(0).GetValue();
    menu.Append(kDeleteTransfer, wxString::FromUTF8(label.empty() ? "Delete" : label));
    window_->PopupMenu(&menu);
}

void CFileTransmit::SetLangText() {
    // Set before the window test, as offers are asked about even without a window.
    SetOfferTitle(GetLangFormat("AccTipText"));
    if (!window_) return;
    window_->SetTitle(wxString::FromUTF8(GetLangText(kSection, "FileTran")));
    const IniSection& section = CurrentLanguageFile()->GetSection(kSection);
    // A section with fewer than seven keys leaves the remaining headings as they were.
    for (int c = 0; c < kColumns && c < section.GetKeyCount(); ++c) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        item.SetText(wxString::FromUTF8(section.GetKeyAt(c).GetValue()));
        list_->SetColumn(c, item);
    }
    for (size_t r = 0; r < rows_.size(); ++r) {
        const LangKey direction = Direction(rows_[r].sending);
        list_->SetItemText(long(r), 5, GetLangText(direction));
        list_->SetItemText(long(r), 6, GetLangText(rows_[r].state));
    }
}

void CFileTransmit::DeleteSelectedTransfer() {
    if (!window_) return;
    const long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0 || size_t(row) >= rows_.size()) return;
    // Item data 0 marks an ended transfer, which has nothing left to cancel. A notice of the
    // cancel that comes after the row is gone finds no row and is dropped.
    if (const uint32_t handle = list_->GetItemData(row)) CancelTransfer(handle);
    list_->DeleteItem(row);
    rows_.erase(rows_.begin() + row);
}

long CFileTransmit::FindRow(uint32_t handle) const {
    // Handle 0 has to be refused here: ended rows carry it, and the first of them would match.
    if (!window_ || handle == 0) return -1;
    for (size_t r = 0; r < rows_.size(); ++r)
        if (list_->GetItemData(long(r)) == handle) return long(r);
    return -1;
}

std::string CFileTransmit::ChooseFileToSend() {
    wxFileDialog dialog(nullptr, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString, "All (*.*)|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath().utf8_string() : std::string();
}

// The overwrite prompt matters because the receiving file is opened with O_TRUNC, which empties an
// existing one at once.
std::string CFileTransmit::ChooseSavePath(const std::string& offeredName) {
    wxFileDialog dialog(nullptr, wxFileSelectorPromptStr, wxEmptyString,
                        wxString::FromUTF8(offeredName.substr(0, 259)), "All (*.*)|*",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath().utf8_string() : std::string();
}

void CFileTransmit::OnOffer(const filexfer::FileOffer& offer) {
    // The parser thread goes on at once; the user answers on the UI thread.
    OnUi([this, offer] {
        wxBell();
        const int answer = plat::ui::MessageBox(offer.name, OfferTitle(offer.fromUser),
                                                plat::ui::MB_YESNO | plat::ui::MB_ICONQUESTION);
        if (answer != plat::ui::IDYES) {
            RefuseOffer(offer);
            return;
        }
        const std::string path = ChooseSavePath(offer.name);
        if (!path.empty()) AcceptOffer(offer, path);
    });
}

void CFileTransmit::OnNewTransfer(uint32_t handle, const std::string& path, uint32_t size, uint32_t,
                                  uint32_t peerUser, bool sending) {
    OnUi([=, this] {
        if (!window_) return;
        // Appended in the same task as the rows_ entry below, so both get the same index.
        const long row = list_->InsertItem(list_->GetItemCount(), std::to_string(peerUser), handle);
        list_->SetItemFont(row, plat::kCodePageUtf8);
        list_->SetItemText(row, 1, path);
        list_->SetItemText(row, 2, std::to_string(size) + "Bytes");
        list_->SetItemText(row, 3, "0%");
        list_->SetItemText(row, 4, "0KB");
        list_->SetItemText(row, 5, GetLangText(Direction(sending)));
        list_->SetItemText(row, 6, GetLangText(kSection, "Start"));
        rows_.push_back({sending, LangKey{kSection, "Start"}});
        // A file being sent shows the window at once; a received one waits for OnTransferStart.
        if (sending) window_->Show();
    });
}

void CFileTransmit::SetState(uint32_t handle, const LangKey& key, bool ended) {
    const long row = FindRow(handle);
    if (row < 0) return;
    list_->SetItemText(row, 6, GetLangText(key));
    rows_[size_t(row)].state = key;
    // From here on FindRow no longer finds this handle, so the first ending shown stays even if
    // another notice follows.
    if (ended) list_->SetItemData(row, 0);
}

void CFileTransmit::OnTransferStart(uint32_t handle, bool sending) {
    OnUi([=, this] {
        if (!sending && window_) window_->Show();
        SetState(handle, LangKey{kSection, "Start"}, false);
    });
}

void CFileTransmit::OnTransferProgress(uint32_t handle, int percent, uint32_t rate, bool sending) {
    OnUi([=, this] {
        const long row = FindRow(handle);
        if (row < 0) return;
        list_->SetItemText(row, 3, std::to_string(percent) + "%");
        list_->SetItemText(row, 4, std::to_string(rate) + "KB");
        list_->SetItemText(row, 5, GetLangText(Direction(sending)));
        // The key Sending serves both directions; column 5 tells them apart.
        SetState(handle, LangKey{kSection, "Sending"}, false);
    });
}

void CFileTransmit::OnTransferRefused(uint32_t handle, bool) {
    OnUi([=, this] { SetState(handle, LangKey{kSection, "Refused"}, true); });
}

void CFileTransmit::OnTransferInterrupted(uint32_t handle, bool) {
    OnUi([=, this] { SetState(handle, LangKey{kSection, "Interupt"}, true); });
}

void CFileTransmit::OnTransferOver(uint32_t handle, bool) {
    OnUi([=, this] {
        // This lookup must precede SetState, which clears the handle it depends on.
        const long row = FindRow(handle);
        if (row >= 0) list_->SetItemText(row, 3, "100%");
        SetState(handle, LangKey{kSection, "Over"}, true);
    });
}

void CFileTransmit::OnTransferError(uint32_t handle, bool) {
    OnUi([=, this] { SetState(handle, LangKey{kSection, "Error"}, true); });
}
