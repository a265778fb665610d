/*
 * Keeps the proxy settings in a parentless panel that its owner places and shows. Create must run
 * first: without a window, SetLangText, Show, EnableInput, FollowOwner and StoreInto return at
 * once, so labels set before it are lost. Values pass from the configuration to the fields once,
 * in Create, and go back only through StoreInto, so typing alone changes no setting.
 */
#include "ProxySetDlg.h"

#include <cstdlib>

#include "base/LangText.h"
#include "ui/DlgItems.h"

namespace {

using plat::ui::ControlKind;

// Captions stay empty here because SetLangText fills them by id. A label sits 2 units lower than
// its edit (16 against 14), which lines up their text.
plat::ui::DialogTemplate ProxyTemplate() {
    return {"Proxy",
            130,
            98,
            {{ControlKind::GroupBox, 2106, "", 4, 2, 122, 92},
             {ControlKind::Label, 2102, "", 10, 16, 40, 8},
             {ControlKind::Edit, CProxySetDlg::IDC_ADDR, "", 52, 14, 68, 12},
             {ControlKind::Label, 2103, "", 10, 34, 40, 8},
             {ControlKind::Edit, CProxySetDlg::IDC_PORT, "", 52, 32, 68, 12},
             {ControlKind::Label, 2104, "", 10, 52, 40, 8},
             {ControlKind::Edit, CProxySetDlg::IDC_USER, "", 52, 50, 68, 12},
             {ControlKind::Label, 2015, "", 10, 70, 40, 8},
             {ControlKind::Edit, CProxySetDlg::IDC_PASSWORD, "", 52, 68, 68, 12, plat::ui::kPassword}}};
}

// Shorter text passes whole, so an empty field gives an empty string.
std::string Field(wxWindow* w, int id) {
    return plat::ui::GetDlgItemText(w, id).substr(0, 49);
}

}  // namespace

CProxySetDlg::~CProxySetDlg() {
    // The window was made without a parent, so no other window deletes it.
    if (window_) window_->Destroy();
}

void CProxySetDlg::Create() {
    // A second call keeps the window and whatever was typed into it.
    if (window_) return;
    window_ = new plat::ui::TemplateDialog(nullptr, ProxyTemplate());
    window_->Hide();
    plat::ui::SetDlgItemText(window_, IDC_ADDR, config_.proxy_addr);
    plat::ui::SetDlgItemText(window_, IDC_PORT, std::to_string(config_.proxy_port));
    plat::ui::SetDlgItemText(window_, IDC_USER, config_.proxy_user);
    plat::ui::SetDlgItemText(window_, IDC_PASSWORD, config_.proxy_pwd);
}

void CProxySetDlg::SetLangText() {
    if (!window_) return;
    constexpr char kSection[] = "Proxy";
    const std::pair<int, LangKey> labels[] = {{2106, LangKey{kSection, "SetProxy"}},
                                              {2102, LangKey{kSection, "Addr"}},
                                              {2103, LangKey{kSection, "Port"}},
                                              {2104, LangKey{kSection, "UserName"}},
                                              {2015, LangKey{kSection, "Password"}}};
    for (const auto& [id, key] : labels) plat::ui::SetDlgItemText(window_, id, GetLangText(key));
    window_->SetTitle(wxString::FromUTF8(GetLangText(kSection, "SetProxy")));
}

void CProxySetDlg::Show(bool show) {
    if (window_) window_->Show(show);
}

void CProxySetDlg::EnableInput(bool enable) {
    if (!window_) return;
    for (int id : {IDC_ADDR, IDC_PORT, IDC_USER, IDC_PASSWORD}) plat::ui::EnableDlgItem(window_, id, enable);
}

void CProxySetDlg::FollowOwner(int right, int bottom) {
    // Move takes the top left corner: with bottom 500 and a height of 180 the top becomes 320.
    if (window_) window_->Move(right, bottom - window_->GetSize().y);
}

void CProxySetDlg::StoreInto(ClientConfig& config) const {
    if (!window_) return;
    config.proxy_addr = Field(window_, IDC_ADDR);
    const std::string port = Field(window_, IDC_PORT);
    char* end = nullptr;
    const long value = std::strtol(port.c_str(), &end, 10);
    // The whole text must be one number in range: "1080" gives 1080, while "1080x" leaves end at
    // the x and "70000" is too large, so both give 0.
    config.proxy_port = (!port.empty() && end && *end == '\0' && value >= 0 && value <= 65535)
                            ? static_cast<int32_t>(value)
                            : 0;
    config.proxy_user = Field(window_, IDC_USER);
    config.proxy_pwd = Field(window_, IDC_PASSWORD);
}
