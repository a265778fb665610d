#pragma once
// CJMailDlg: writes an e-mail with attachments to another user and sends it over SMTP on a worker
// thread. The window is made once, hidden, and shown by the main window's send-e-mail command.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "MailMessage.h"

class wxGauge;
class wxListCtrl;
class wxWindow;
namespace plat::ui {
class TemplateDialog;
}

class CJMailDlg {
public:
    static constexpr int kTemplateId = 249;
    static constexpr int IDC_TO = 252, IDC_FROM = 253, IDC_SUBJECT = 254, IDC_BODY = 255,
                         IDC_ATTACHMENTS = 256, IDC_ADD_ATTACHMENT = 257, IDC_PROGRESS = 263, IDC_SEND = 1,
                         IDC_EXIT = 2, IDM_DELETE_ATTACHMENT = 265;

    // ownName: the own user's name (UTF-8) at the time of sending; smtpServer: the setting.
    CJMailDlg(std::function<std::string()> ownName, std::function<std::string()> smtpServer);
    ~CJMailDlg();

    void Create(wxWindow* parent);
    void SetLangText();
    // Fills the sender and recipient and shows the window.
    void Open(const std::string& from, const std::string& to);
    plat::ui::TemplateDialog* Window() const { return window_; }

    // Commands (public for tests). AddAttachment takes the path the file dialog gave.
    void AddAttachment(const std::string& path);
    void DeleteSelectedAttachment();
    void OnSend();
    void OnExit();
    bool Sending() const { return sending_; }
    // Called on the UI thread after each send with the outcome (tests).
    void SetSent(std::function<void(bool ok)> fn) { sent_ = std::move(fn); }

private:
    void EnableInputs(bool enable);
    void Finish(bool ok);

    std::function<std::string()> ownName_, smtpServer_;
    plat::ui::TemplateDialog* window_ = nullptr;
    wxListCtrl* list_ = nullptr;
    wxGauge* progress_ = nullptr;
    std::map<uint32_t, std::string> attachments_;
    uint32_t nextNumber_ = 0;
    std::atomic<bool> sending_{false};
    std::thread worker_;
    std::function<void(bool)> sent_;
    // The outcome is handed to the UI thread only while the dialog still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
