/*
 * Shows the modal login prompt, turns its fields into configuration values and starts the core's
 * login with them. Each DoModal run builds a new window, while handle_ lives as long as the object
 * and receives the messages. OnLogin returns with the inputs disabled once the login is started;
 * WM_LOGINRESULT later either ends the dialog or enables them again. If the server text is the
 * directory entry, OnLogin queries the choice dialog instead of logging in, and WM_CONNECTSERVER
 * adds an address to the server list. Attach and SetCore supply the partners, each of which may be
 * null.
 */
#include "LoginDialog.h"

#include <wx/combobox.h>

#include <cstdlib>

#include "ClientChoiceDlg.h"
#include "LoginRules.h"
#include "ProxySetDlg.h"
#include "Skintol.h"
#include "base/AppLogger.h"
#include "base/LangText.h"
#include "msg/MessageBox.h"
#include "net/Socket.h"
#include "protocol/CoreMessages.h"
#include "protocol/MeetingClient.h"
#include "sys/Process.h"
#include "ui/DlgItems.h"
#include "ui/WxPump.h"

namespace {

using plat::ui::ControlKind;
using D = CLoginDialog;

// Shared by all CLoginDialog objects, so the automatic login happens once per process; a dialog
// opened again later waits for the user.
int autoLogins = 0;

// The user id and user name rows share one place, and ApplyAutoId decides which is seen. The
// register button stays hidden until OnInitDialog finds a registration address.
plat::ui::DialogTemplate LoginTemplate() {
    return {"Login",
            200,
            126,
            {{ControlKind::LabelRight, D::IDS_SERVER, "", 6, 12, 52, 8},
             {ControlKind::ComboBox, D::IDC_SERVER, "", 62, 10, 128, 60},
             {ControlKind::LabelRight, D::IDS_USERID, "", 6, 30, 52, 8},
             {ControlKind::Edit, D::IDC_USERID, "", 62, 28, 128, 12},
             {ControlKind::LabelRight, D::IDS_USERNAME, "", 6, 30, 52, 8, plat::ui::kHidden},
             {ControlKind::Edit, D::IDC_USERNAME, "", 62, 28, 128, 12, plat::ui::kHidden},
             {ControlKind::LabelRight, D::IDS_PASSWORD, "", 6, 48, 52, 8},
             {ControlKind::Edit, D::IDC_PASSWORD, "", 62, 46, 128, 12, plat::ui::kPassword},
             {ControlKind::CheckBox, D::IDC_AUTOID, "", 62, 64, 64, 10},
             {ControlKind::CheckBox, D::IDC_PROXY, "", 130, 64, 64, 10},
             {ControlKind::CheckBox, D::IDC_AUTOLOGIN, "", 62, 78, 128, 10},
             {ControlKind::Button, D::IDC_REGISTER, "", 8, 102, 60, 16, plat::ui::kHidden},
             {ControlKind::DefaultButton, D::IDC_LOGIN, "", 84, 102, 52, 16},
             {ControlKind::Button, D::IDC_EXIT, "", 140, 102, 52, 16}}};
}

}  // namespace

int CLoginDialog::AutoLoginCount() {
    return autoLogins;
}

CLoginDialog::CLoginDialog(ClientConfig& config) : config_(config), handle_(plat::ui::CreateTarget()) {
    plat::ui::SetHandler(handle_, WM_LOGINRESULT, [this](plat::ui::WPARAM ok, plat::ui::LPARAM) {
        // Only 1 counts as success. Any other value keeps the dialog open with its fields intact
        // for another attempt.
        if (ok == 1) {
            End();
        } else {
            EnableInput(true);
        }
        return 0;
    });
    plat::ui::SetHandler(handle_, WM_CONNECTSERVER, [this](plat::ui::WPARAM address, plat::ui::LPARAM) {
        OnConnectServer(static_cast<uint32_t>(address));
        return 0;
    });
    // _Exit runs no destructors and no atexit handlers, so the interface has to be shut down
    // explicitly before it.
    exit_ = [] {
        UninitializeUI();
        std::_Exit(-1);
    };
}

void CLoginDialog::Attach(CClientChoiceDlg* choice, CProxySetDlg* proxy) {
    choice_ = choice;
    proxy_ = proxy;
    if (choice_) choice_->SetLoginTarget(handle_);
}

CLoginDialog::~CLoginDialog() {
    plat::ui::DestroyTarget(handle_);
}

int CLoginDialog::Box(const char* key) {
    return LangMessageBox(key, plat::ui::MB_OK, handle_);
}

int CLoginDialog::DoModal() {
    window_ = new plat::ui::TemplateDialog(nullptr, LoginTemplate());
    plat::ui::SetOwnerWindow(handle_, window_);
    window_->OnCommand(IDC_LOGIN, [this] { OnLogin(); });
    window_->OnCommand(IDC_EXIT, [this] { exit_(); });
    // Cancelling and closing the window go through End and not exit_, so the process lives on.
    // DoModal returns 0 here just as after a login, so its result does not tell the two apart.
    window_->OnCommand(plat::ui::IDCANCEL, [this] { OnCancel(); });
    window_->OnCommand(IDC_AUTOID, [this] { OnAutoId(); });
    window_->OnCommand(IDC_AUTOLOGIN, [this] { OnAutoLogin(); });
    window_->OnCommand(IDC_PROXY, [this] { OnProxy(); });
    window_->OnCommand(IDC_REGISTER, [this] { OnRegister(); });
    window_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    window_->Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        // Without Skip the event would stop here and the default handling of the move would not
        // run.
        e.Skip();
        FollowWithProxy();
    });
    window_->Centre(wxBOTH);
    OnInitDialog();
    // The proxy panel is a window of its own; the modal run must not grey it.
    window_->CallAfter([this] {
        if (proxy_ && proxy_->Window()) proxy_->Window()->Enable(true);
        FollowWithProxy();
        // This runs from the event queue once the modal loop is up, so a login that ends the
        // dialog finds it running. The count goes up before the attempt, so a failed automatic
        // login is not repeated.
        if (config_.auto_login == 1 && autoLogins == 0) {
            ++autoLogins;
            OnLogin();
        }
    });
    window_->DoModal();
    // The handle outlives the window and must let go of it before the window is destroyed.
    plat::ui::SetOwnerWindow(handle_, nullptr);
    window_->Destroy();
    window_ = nullptr;
    return 0;
}

void CLoginDialog::OnInitDialog() {
    wxWindow* w = window_;
    plat::ui::ShowDlgItem(w, IDC_REGISTER, !config_.reg_url.empty());
    if (auto* combo = dynamic_cast<wxComboBox*>(plat::ui::GetDlgItem(w, IDC_SERVER))) {
        combo->Clear();
        for (const std::string& s :
             ServerChoices(config_.server, config_.show_autoserver == 1, GetLangText("others", "FindServer")))
            combo->Append(wxString::FromUTF8(s));
        // server[0] is the server used last, as UseRecentServer keeps it there. The search
        // respects case; without a match nothing is selected.
        const int row = combo->FindString(wxString::FromUTF8(config_.server[0]), true);
        if (row != wxNOT_FOUND) combo->SetSelection(row);
    }
    idText_ = std::to_string(config_.userid);
    // The stored password is filled in only for automatic login. Otherwise passwordText_ keeps
    // what it held, which End empties in that case.
    if (config_.auto_login == 1) {
        passwordText_ = config_.pwd;
        plat::ui::CheckDlgButton(w, IDC_AUTOLOGIN, true);
    }
    plat::ui::SetDlgItemText(w, IDC_USERNAME, config_.auto_loginame);
    if (config_.use_proxy == 1) {
        if (proxy_) proxy_->Show(true);
        plat::ui::CheckDlgButton(w, IDC_PROXY, true);
    }
    // Login by name needs auto_id set and not forbidden: auto_id 1 with forbid_auto_id 1 still
    // shows the user id and password. OnLogin uses the same condition, and the two must agree, or
    // it would read hidden fields.
    const bool byName = config_.auto_id == 1 && config_.forbid_auto_id == 0;
    ApplyAutoId(byName);
    if (byName) plat::ui::CheckDlgButton(w, IDC_AUTOID, true);
    if (config_.forbid_auto_id == 1) {
        plat::ui::ShowDlgItem(w, IDC_AUTOID, false);
        // With the name box hidden, the other two boxes shift by 5 pixels, automatic login down
        // and proxy up. The window is new in each run, so the shifts do not add up.
        for (auto [id, dy] : {std::pair{IDC_AUTOLOGIN, 5}, std::pair{IDC_PROXY, -5}}) {
            if (wxWindow* c = plat::ui::GetDlgItem(w, id)) c->Move(c->GetPosition() + wxPoint(0, dy));
        }
    }
    SetLangText();
    plat::ui::SetDlgItemText(w, IDC_USERID, idText_);
    plat::ui::SetDlgItemText(w, IDC_PASSWORD, passwordText_);
}

void CLoginDialog::ApplyAutoId(bool byName) {
    wxWindow* w = window_;
    plat::ui::ShowDlgItem(w, IDC_USERNAME, byName);
    plat::ui::ShowDlgItem(w, IDS_USERNAME, byName);
    for (int id : {IDC_USERID, IDS_USERID, IDC_PASSWORD, IDS_PASSWORD}) plat::ui::ShowDlgItem(w, id, !byName);
}

void CLoginDialog::SetLangText() {
    // Between runs there is nothing to label; OnInitDialog calls this again for the next window,
    // which then gets the current language.
    if (!window_) return;
    constexpr char kSection[] = "login";
    window_->SetTitle(wxString::FromUTF8(GetLangText(kSection, "Login")));
    const std::pair<int, LangKey> labels[] = {
        {IDS_SERVER, LangKey{kSection, "Server"}},       {IDS_USERID, LangKey{kSection, "UserID"}},
        {IDS_PASSWORD, LangKey{kSection, "PSW"}},        {IDC_LOGIN, LangKey{kSection, "Sure"}},
        {IDC_EXIT, LangKey{kSection, "OffLine"}},        {IDC_AUTOID, LangKey{kSection, "AutoID"}},
        {IDC_AUTOLOGIN, LangKey{kSection, "AutoLogin"}}, {IDC_PROXY, LangKey{kSection, "Proxy"}}};
    for (const auto& [id, key] : labels) plat::ui::SetDlgItemText(window_, id, GetLangText(key));
    plat::ui::SetDlgItemText(window_, IDS_USERNAME, GetLangText("Proxy", "UserName"));
    plat::ui::SetDlgItemText(window_, IDC_REGISTER, GetLangText("login", "Reg"));
}

void CLoginDialog::OnLogin() {
    if (!window_) return;
    wxWindow* w = window_;
    idText_ = plat::ui::GetDlgItemText(w, IDC_USERID);
    passwordText_ = plat::ui::GetDlgItemText(w, IDC_PASSWORD);
    const bool byName = config_.auto_id == 1 && config_.forbid_auto_id == 0;
    if (!byName) {
        uint32_t id = 0;
        // An invalid id ends the attempt before anything in the configuration has changed.
        if (!ParseUserId(idText_, &id)) {
            Box(MessageBoxKey("ValideInput"));
            return;
        }
        config_.userid = id;
        // The name goes to the core in both modes, so it has to be empty when logging in by id.
        config_.auto_loginame.clear();
        // The password is stored only while automatic login is on, and an older stored one is
        // wiped otherwise. The core gets passwordText_ and not this value.
        config_.pwd = config_.auto_login == 1 ? passwordText_ : std::string();
    } else {
        const std::string name = plat::ui::GetDlgItemText(w, IDC_USERNAME);
        if (name.empty()) {
            Box(MessageBoxKey("InPutUserName"));
            return;
        }
        config_.auto_loginame = name;
        config_.Save();
    }
    const std::string server = plat::ui::GetDlgItemText(w, IDC_SERVER);
    // Puts the chosen server at index 0, where the address lookup below and the next OnInitDialog
    // expect it.
    UseRecentServer(config_.server, server);
    // The proxy panel's fields must be in config_ before it is saved and before SetProxy reads
    // them below.
    if (proxy_) proxy_->StoreInto(config_);
    config_.Save();
    // The directory entry is recognised by its text in the current language. No login starts here;
    // the user logs in again after picking a server.
    if (server == GetLangText("others", "FindServer")) {
        if (choice_) choice_->Query(config_.userid);
        return;
    }
    uint32_t address = 0;
    if (core_ && plat::net::ResolveIPv4(config_.server[0], &address) == 0 && address != 0)
        core_->SetServer(address, 0);
    EnableInput(false);
    // Repaints at once, so the disabled inputs are visible before the core calls below are made.
    window_->Update();
    if (!core_) return;
    if (config_.use_proxy == 1) {
        core_->SetProxy(config_.proxy_addr, static_cast<uint16_t>(config_.proxy_port), config_.proxy_user,
                        config_.proxy_pwd);
    } else {
        // Passing an empty proxy replaces one that an earlier attempt may have set.
        core_->SetProxy("", 0, "", "");
    }
    // Server, proxy and name are set first because Login starts the attempt that depends on them.
    core_->SetLoginName(config_.auto_loginame);
    core_->Login(config_.userid, passwordText_, ClientLoginDealer::MakeVersionWord(config_.version, "pro"));
}

// Reached both after a successful login and on cancel. Unless automatic login is on, the password
// is cleared from the member and from the field. EndDialog then lets DoModal continue, which
// destroys the window.
void CLoginDialog::End() {
    AppLogger::Instance().Printf("CLoginDialog::End");
    EnableInput(true);
    if (config_.auto_login != 1) {
        passwordText_.clear();
        if (window_) plat::ui::SetDlgItemText(window_, IDC_PASSWORD, "");
    }
    if (proxy_) proxy_->Show(false);
    if (window_) window_->EndDialog(0);
}

void CLoginDialog::EnableInput(bool enable) {
    if (window_) {
        // The server list and the check boxes are not in this list and stay usable while a login
        // is under way.
        for (int id : {IDC_USERID, IDC_PASSWORD, IDC_LOGIN, IDC_EXIT})
            plat::ui::EnableDlgItem(window_, id, enable);
    }
    if (proxy_) proxy_->EnableInput(enable);
}

// The choice is saved at once, without waiting for a login, and so are those of the automatic
// login and proxy boxes.
void CLoginDialog::OnAutoId() {
    const bool byName = plat::ui::IsDlgButtonChecked(window_, IDC_AUTOID);
    ApplyAutoId(byName);
    config_.auto_id = byName ? 1 : 0;
    config_.Save();
}

void CLoginDialog::OnAutoLogin() {
    // OnLogin reads this flag to decide whether to store the password, so ticking the box just
    // before logging in is enough.
    config_.auto_login = plat::ui::IsDlgButtonChecked(window_, IDC_AUTOLOGIN) ? 1 : 0;
    config_.Save();
}

void CLoginDialog::OnProxy() {
    const bool use = plat::ui::IsDlgButtonChecked(window_, IDC_PROXY);
    if (proxy_) proxy_->Show(use);
    if (use) FollowWithProxy();
    config_.use_proxy = use ? 1 : 0;
    config_.Save();
}

void CLoginDialog::OnRegister() {
    // Only http and https addresses go to the desktop; any other text in the configuration is
    // ignored.
    if (IsWebAddress(config_.reg_url)) plat::OpenWithDesktop(config_.reg_url);
}

// Adds the address to the list and selects it without starting a login; the next OnLogin stores it
// among the recent servers. An address that arrives while no window is open is dropped.
void CLoginDialog::OnConnectServer(uint32_t addressNet) {
    if (!window_) return;
    if (auto* combo = dynamic_cast<wxComboBox*>(plat::ui::GetDlgItem(window_, IDC_SERVER))) {
        const int row = combo->Append(wxString::FromUTF8(DottedAddress(addressNet)));
        combo->SetSelection(row);
    }
}

void CLoginDialog::FollowWithProxy() {
    if (!window_) return;
    if (!proxy_) return;
    const wxRect r = window_->GetScreenRect();
    // GetRight and GetBottom give the last pixel inside the window: with x 100 and width 400,
    // GetRight is 499 and the panel gets 500, the first column outside.
    proxy_->FollowOwner(r.GetRight() + 1, r.GetBottom() + 1);
}
