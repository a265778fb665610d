#pragma once
// CLoginDialog: the modal dialog through which the user logs in, by user id and password or by user
// name, to a recent server or to one chosen from the server directory ("FindServer"). It stores the
// choices in the configuration, starts the core's login and closes when the core reports success.
#include <memory>
#include <string>

#include "meeting/ClientConfig.h"
#include "msg/MessageRegistry.h"  // before the ports, which use its handles
#include "ports/UiPorts.h"
#include "ui/DialogTemplate.h"

class CMeetingClient;
class CClientChoiceDlg;
class CProxySetDlg;

class CLoginDialog : public LoginInputPort {
public:
    static constexpr int kTemplateId = 134;
    enum : int {
        IDC_SERVER = 1018,
        IDC_LOGIN = 1019,
        IDC_EXIT = 1020,
        IDC_USERID = 1021,
        IDC_PASSWORD = 1022,
        IDC_USERNAME = 1011,
        IDC_AUTOID = 2073,
        IDC_AUTOLOGIN = 2074,
        IDC_PROXY = 2090,
        IDC_REGISTER = 2154,
        IDS_SERVER = 2013,
        IDS_USERID = 2014,
        IDS_PASSWORD = 2015,
        IDS_USERNAME = 2022,
    };

    explicit CLoginDialog(ClientConfig& config);
    ~CLoginDialog() override;
    CLoginDialog(const CLoginDialog&) = delete;
    CLoginDialog& operator=(const CLoginDialog&) = delete;

    // The server choice and the proxy panel (built after this dialog; not owned).
    void Attach(CClientChoiceDlg* choice, CProxySetDlg* proxy);
    // The core the login goes to (set once it exists).
    void SetCore(CMeetingClient* core) { core_ = core; }
    // What the Exit button does; the default shuts the skin down and ends the process with -1.
    void SetExitAction(std::function<void()> exit) { exit_ = std::move(exit); }
    // WM_LOGINRESULT and WM_CONNECTSERVER arrive here; valid for the object's whole life.
    plat::ui::Hwnd Handle() const { return handle_; }

    // Runs the dialog modally, its window made anew; always 0.
    int DoModal();
    // The open window (null between runs).
    plat::ui::TemplateDialog* Window() const { return window_; }

    void OnLogin();
    void OnCancel() { End(); }
    void End();
    void EnableInput(bool enable) override;
    void SetLangText();
    // How many automatic logins this run has made (at most one).
    static int AutoLoginCount();

private:
    void OnInitDialog();
    void ApplyAutoId(bool byName);
    void OnAutoId();
    void OnAutoLogin();
    void OnProxy();
    void OnRegister();
    void OnConnectServer(uint32_t addressNet);
    void FollowWithProxy();
    int Box(const char* key);

    ClientConfig& config_;
    CClientChoiceDlg* choice_ = nullptr;
    CProxySetDlg* proxy_ = nullptr;
    CMeetingClient* core_ = nullptr;
    std::function<void()> exit_;
    plat::ui::Hwnd handle_;
    plat::ui::TemplateDialog* window_ = nullptr;
    std::string idText_;
    std::string passwordText_;
};
