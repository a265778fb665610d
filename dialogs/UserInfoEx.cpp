/*
 * Shows a user record in a form and sends the changed record through the port. SetUser comes first
 * and stores the record, the mode and the field texts; DoModal then builds a new window from them,
 * runs it and destroys it. Build writes the fields and hides or locks controls by mode. OnModify
 * reads the fields back, lets ModifyUserInfo decide on the outcome, and then either keeps the
 * dialog open with a message or sends and closes.
 */
#include "UserInfoEx.h"

#include <wx/hyperlink.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "msg/MessageBox.h"
#include "ui/DialogTemplate.h"
#include "ui/DlgItems.h"

namespace {

using plat::ui::ControlKind;
using D = CUserInfoEx;
constexpr char kSection[] = "user_infomation";

// Each table row gives a right-aligned label and an edit 58 units further right. The row at x 152
// puts its edit at 210 to 292, inside the width of 300. Captions stay empty until Build sets them.
plat::ui::DialogTemplate InfoTemplate() {
    auto row = [](int label, int edit, int x, int y, unsigned flags = 0) {
        return std::pair<plat::ui::ControlTemplate, plat::ui::ControlTemplate>{
            {ControlKind::LabelRight, label, "", x, y + 2, 54, 8},
            {ControlKind::Edit, edit, "", x + 58, y, 82, 12, flags}};
    };
    plat::ui::DialogTemplate t{"", 300, 224, {}};
    const std::tuple<int, int, int, int, unsigned> rows[] = {
        {2039, D::IDC_ID, 4, 8, plat::ui::kReadOnly},
        {2022, D::IDC_NAME, 152, 8, 0},
        {2044, D::IDC_DEPARTMENT, 4, 26, 0},
        {2100, D::IDC_POSITION, 152, 26, 0},
        {2043, D::IDC_PHONE, 4, 44, 0},
        {2099, D::IDC_EXTENSION, 152, 44, 0},
        {2097, D::IDC_MOBILE, 4, 62, 0},
        {2098, D::IDC_OTHER_PHONE, 152, 62, 0},
        {2042, D::IDC_EMAIL, 4, 80, 0},
        {2045, D::IDC_SEX, 152, 80, 0},
        {D::IDS_OLD_PWD, D::IDC_OLD_PWD, 4, 98, plat::ui::kPassword},
        {D::IDS_NEW_PWD, D::IDC_NEW_PWD, 152, 98, plat::ui::kPassword}};
    for (const auto& [label, edit, x, y, flags] : rows) {
        const auto [l, e] = row(label, edit, x, y, flags);
        t.controls.push_back(l);
        t.controls.push_back(e);
    }
    t.controls.push_back({ControlKind::LabelRight, 2046, "", 4, 118, 54, 8});
    t.controls.push_back({ControlKind::Edit, D::IDC_REMARK, "", 62, 116, 232, 40, plat::ui::kMultiLine});
    // A hidden placeholder on the same rectangle as the remark. Build replaces it with a real link
    // when the remark holds a web address in view mode.
    t.controls.push_back({ControlKind::Custom, D::IDC_LINK, "", 62, 116, 232, 40, plat::ui::kHidden});
    t.controls.push_back({ControlKind::LabelRight, D::IDS_GROUP, "", 6, 162, 44, 8, plat::ui::kHidden});
    t.controls.push_back({ControlKind::Edit, D::IDC_GROUP, "", 54, 160, 60, 12, plat::ui::kHidden});
    t.controls.push_back({ControlKind::CheckBox, D::IDC_GUEST_ID, "", 14, 166, 66, 10});
    t.controls.push_back({ControlKind::CheckBox, D::IDC_ADMIN, "", 84, 166, 66, 10});
    t.controls.push_back({ControlKind::CheckBox, D::IDC_AUDIT, "", 154, 166, 66, 10});
    t.controls.push_back({ControlKind::CheckBox, D::IDC_KEEP_PWD, "", 224, 166, 70, 10});
    t.controls.push_back({ControlKind::DefaultButton, D::IDC_MODIFY, "", 176, 200, 54, 14});
    t.controls.push_back({ControlKind::Button, D::IDC_CANCEL, "", 236, 200, 54, 14});
    return t;
}

int CodePage() {
    return CodePageInfo::Instance().SystemCodePage();
}

// Edits hold UTF-8; the record holds the program's code page.
const std::pair<int, std::string UserInfoFields::*> kTexts[] = {
    {D::IDC_ID, &UserInfoFields::id},
    {D::IDC_NAME, &UserInfoFields::name},
    {D::IDC_DEPARTMENT, &UserInfoFields::department},
    {D::IDC_POSITION, &UserInfoFields::position},
    {D::IDC_PHONE, &UserInfoFields::phone},
    {D::IDC_EXTENSION, &UserInfoFields::extension},
    {D::IDC_MOBILE, &UserInfoFields::mobile},
    {D::IDC_OTHER_PHONE, &UserInfoFields::otherPhone},
    {D::IDC_EMAIL, &UserInfoFields::email},
    {D::IDC_SEX, &UserInfoFields::sex},
    {D::IDC_REMARK, &UserInfoFields::remark},
    {D::IDC_OLD_PWD, &UserInfoFields::oldPassword},
    {D::IDC_NEW_PWD, &UserInfoFields::newPassword}};

}  // namespace

// The field texts are taken from the record here, so a later change to the caller's record does
// not reach the dialog. The record itself is kept too, as ModifyUserInfo needs it beside the
// entered fields.
void CUserInfoEx::SetUser(const UserRecord& record, const std::string& mode) {
    record_ = record;
    mode_ = UserInfoModeOf(mode);
    shown_ = UserInfoFieldsOf(record);
}

bool CUserInfoEx::OpenWebAddress(const std::string& address) {
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) return false;
    // The length 5 is needed because the set starts with a zero byte; without it the string would
    // be empty and find nothing. A zero byte in the address would also cut it short at c_str.
    if (address.find_first_of(std::string("\0 \t\r\n", 5)) != std::string::npos) return false;
    // An argument vector: the address never reaches a shell.
    const char* argv[] = {"xdg-open", address.c_str(), nullptr};
    // True means that the process started, not that a page was opened.
    return wxExecute(argv, wxEXEC_ASYNC) > 0;
}

void CUserInfoEx::Build(wxWindow* parent) {
    window_ = new plat::ui::TemplateDialog(parent, InfoTemplate());
    const int cp = CodePage();
    // The same table serves ReadFields, so a text field added to it is both shown and read back.
    for (const auto& [id, field] : kTexts) plat::ui::SetDlgItemText(window_, id, ToUtf8(shown_.*field, cp));
    plat::ui::CheckDlgButton(window_, IDC_GUEST_ID, shown_.guestId);
    plat::ui::CheckDlgButton(window_, IDC_ADMIN, shown_.administrator);
    plat::ui::CheckDlgButton(window_, IDC_AUDIT, shown_.listenOnly);
    for (int id : {IDC_OLD_PWD, IDC_NEW_PWD})
        static_cast<wxTextCtrl*>(plat::ui::GetDlgItem(window_, id))->SetMaxLength(kMaxPassword);

    switch (mode_) {
        // An administrator sets a new password without the old one, so that pair is hidden.
        case UserInfoMode::kAdminModify:
            plat::ui::ShowDlgItem(window_, IDS_OLD_PWD, false);
            plat::ui::ShowDlgItem(window_, IDC_OLD_PWD, false);
            // On his own record the administrator box is locked, so he cannot take the right from
            // himself here.
            if (record_.UserId() == port_.OwnId()) plat::ui::EnableDlgItem(window_, IDC_ADMIN, false);
            break;
        // The hidden boxes still hold the values loaded above, so ReadFields returns the account
        // flags unchanged; the keep-password box was never ticked and reads as false.
        case UserInfoMode::kSelfModify:
            for (int id : {IDC_GUEST_ID, IDC_ADMIN, IDC_KEEP_PWD, IDC_AUDIT})
                plat::ui::ShowDlgItem(window_, id, false);
            break;
        case UserInfoMode::kViewOnly: {
            // With Cancel hidden, the Modify button is the one left to close the dialog, and it
            // gets the "Sure" caption below.
            for (int id : {IDC_CANCEL, IDS_OLD_PWD, IDS_NEW_PWD, IDC_OLD_PWD, IDC_NEW_PWD, IDC_KEEP_PWD})
                plat::ui::ShowDlgItem(window_, id, false);
            // The id edit is absent from this list because the template already makes it
            // read-only.
            for (int id : {IDC_NAME, IDC_DEPARTMENT, IDC_POSITION, IDC_PHONE, IDC_EXTENSION, IDC_MOBILE,
                           IDC_OTHER_PHONE, IDC_EMAIL, IDC_SEX, IDC_REMARK})
                static_cast<wxTextCtrl*>(plat::ui::GetDlgItem(window_, id))->SetEditable(false);
            for (int id : {IDC_GUEST_ID, IDC_ADMIN, IDC_AUDIT}) plat::ui::EnableDlgItem(window_, id, false);
            const std::string remark = ToUtf8(shown_.remark, cp);
            link_ = RemarkWebAddress(remark);
            if (!link_.empty()) {
                wxWindow* place = plat::ui::GetDlgItem(window_, IDC_LINK);
                // The rectangle is copied before Destroy, after which the placeholder can no
                // longer be asked. The link then takes over both its place and its id.
                const wxRect r = place->GetRect();
                place->Destroy();
                auto* link = new wxHyperlinkCtrl(window_, IDC_LINK, wxString::FromUTF8(remark),
                                                 wxString::FromUTF8(link_), r.GetPosition(), r.GetSize(),
                                                 wxHL_ALIGN_LEFT);
                // Handling the event without Skip keeps wxHyperlinkCtrl from starting the browser
                // itself, so the address has to pass the checks in OpenWebAddress.
                link->Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) { OpenWebAddress(link_); });
                plat::ui::ShowDlgItem(window_, IDC_REMARK, false);
            }
            break;
        }
    }

    window_->SetTitle(wxString::FromUTF8(GetLangText(kSection, "UserInfomation")));
    const std::pair<int, LangKey> labels[] = {{2039, LangKey{kSection, "ID"}},
                                              {2022, LangKey{kSection, "Name"}},
                                              {2044, LangKey{kSection, "Department"}},
                                              {2100, LangKey{kSection, "Business"}},
                                              {2043, LangKey{kSection, "Tel"}},
                                              {2099, LangKey{kSection, "SubTel"}},
                                              {2097, LangKey{kSection, "MobileTel"}},
                                              {2098, LangKey{kSection, "OtherTel"}},
                                              {2042, LangKey{kSection, "EMail"}},
                                              {2045, LangKey{kSection, "Sex"}},
                                              {2046, LangKey{kSection, "Remark"}},
                                              {IDS_OLD_PWD, LangKey{kSection, "OldPWD"}},
                                              {IDS_NEW_PWD, LangKey{kSection, "NewPWD"}},
                                              {IDC_GUEST_ID, LangKey{kSection, "RandomID"}},
                                              {IDC_ADMIN, LangKey{kSection, "Administrator"}},
                                              {IDC_AUDIT, LangKey{kSection, "AuditID"}},
                                              {IDC_KEEP_PWD, LangKey{kSection, "NoChangePWD"}},
                                              {IDC_CANCEL, LangKey{kSection, "Cancel"}}};
    for (const auto& [id, key] : labels) plat::ui::SetDlgItemText(window_, id, GetLangText(key));
    plat::ui::SetDlgItemText(
        window_, IDC_MODIFY,
        mode_ == UserInfoMode::kViewOnly ? GetLangText(kSection, "Sure") : GetLangText(kSection, "Modify"));
    // The handlers hold this object's pointer; DoModal destroys the window before it returns, so
    // they do not outlive the call.
    window_->OnCommand(IDC_MODIFY, [this] { OnModify(); });
    window_->OnCommand(IDC_CANCEL, [this] { window_->EndDialog(0); });
}

// Reads the hidden and locked controls as well, whatever the mode; which fields count is left to
// ModifyUserInfo.
UserInfoFields CUserInfoEx::ReadFields() const {
    UserInfoFields f;
    const int cp = CodePage();
    for (const auto& [id, field] : kTexts) {
        wxString text = wxString::FromUTF8(plat::ui::GetDlgItemText(window_, id));
        // The cut is made on characters before the conversion, so no multi-byte character is
        // split. A remark of 260 characters keeps its first 250, and a shorter one stays whole.
        if (id == IDC_REMARK) text.Truncate(kMaxRemark);
        f.*field = FromUtf8(text.utf8_string(), cp);
    }
    f.guestId = plat::ui::IsDlgButtonChecked(window_, IDC_GUEST_ID);
    f.administrator = plat::ui::IsDlgButtonChecked(window_, IDC_ADMIN);
    f.listenOnly = plat::ui::IsDlgButtonChecked(window_, IDC_AUDIT);
    f.keepPassword = plat::ui::IsDlgButtonChecked(window_, IDC_KEEP_PWD);
    return f;
}

// Needs SetUser first. The window exists only during this call, and Window() gives null again
// afterwards.
int CUserInfoEx::DoModal(wxWindow* parent) {
    Build(parent);
    window_->CentreOnParent();
    window_->DoModal();
    window_->Destroy();
    window_ = nullptr;
    return 0;
}

void CUserInfoEx::OnModify() {
    // Gets the stored record and the entered fields together, and in out.record gives back the one
    // to send.
    const UserInfoOutcome out =
        ModifyUserInfo(mode_, record_, ReadFields(), static_cast<uint32_t>(CodePage()));
    switch (out.kind) {
        case UserInfoOutcome::kNameTooShort:
            LangMessageBox("UserMustHasName", plat::ui::MB_ICONINFORMATION, window_->Handle());
            // Returning here skips EndDialog, so the entries stay on screen for correction and
            // nothing is sent.
            return;
        case UserInfoOutcome::kOldPasswordWrong:
            LangMessageBox("InfoOldPWDNotMatch", plat::ui::MB_ICONINFORMATION, window_->Handle());
            return;
        case UserInfoOutcome::kSendOwn:
            // A user's own change takes a separate port call without an id; the administrator's
            // call names the user.
            port_.ModifyOwnInfo(out.record);
            break;
        case UserInfoOutcome::kSendAdmin:
            port_.ModifyUserInfo(out.record, out.record.UserId());
            break;
        case UserInfoOutcome::kClose:
            break;
    }
    // Reached only when the dialog closes, so a refused entry never changes the stored record.
    record_ = out.record;
    window_->EndDialog(0);
}
