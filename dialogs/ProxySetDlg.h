#pragma once
// CProxySetDlg: the SOCKS5 proxy fields, a small modeless panel that sits against the login dialog's
// right edge while the proxy option is ticked.
#include <cstdint>
#include <string>

#include "meeting/ClientConfig.h"
#include "ui/DialogTemplate.h"

class CProxySetDlg {
public:
    static constexpr int kTemplateId = 270;
    static constexpr int IDC_ADDR = 1013, IDC_PORT = 1023, IDC_USER = 1014, IDC_PASSWORD = 1043;

    explicit CProxySetDlg(ClientConfig& config) : config_(config) {}
    ~CProxySetDlg();
    CProxySetDlg(const CProxySetDlg&) = delete;
    CProxySetDlg& operator=(const CProxySetDlg&) = delete;

    // Creates the window hidden, without a parent, and fills the fields from the configuration (once).
    void Create();
    // Section "Proxy": 2106 "SetProxy", 2102 "Addr", 2103 "Port", 2104 "UserName", 2015 "Password".
    void SetLangText();
    void Show(bool show);
    void EnableInput(bool enable);
    // Puts the panel, keeping its size, with its left edge at right and its bottom edge at bottom.
    void FollowOwner(int right, int bottom);
    // The four fields into the configuration (each at most 49 characters; a port that is not a number
    // is 0).
    void StoreInto(ClientConfig& config) const;
    plat::ui::TemplateDialog* Window() const { return window_; }

private:
    ClientConfig& config_;
    plat::ui::TemplateDialog* window_ = nullptr;
};
