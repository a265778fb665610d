#pragma once
// CClientChoiceDlg: the list of conference servers a server directory announced. The directory's
// replies arrive on the socket's thread and are merged on the UI thread, where the list box and the
// entry list change together; a double click hands the chosen server to the login dialog.
#include <memory>
#include <string>
#include <vector>

#include "ServerDirectoryClient.h"
#include "ui/DialogTemplate.h"

// Posted to the login dialog: wParam the server's IPv4 address (network order), lParam its port.
inline constexpr uint32_t WM_CONNECTSERVER = 11025;

class CClientChoiceDlg {
public:
    static constexpr int kTemplateId = 107;
    static constexpr int IDC_SERVERS = 1001;

    // The socket starts at once; the window comes with Create.
    CClientChoiceDlg();
    ~CClientChoiceDlg();
    CClientChoiceDlg(const CClientChoiceDlg&) = delete;
    CClientChoiceDlg& operator=(const CClientChoiceDlg&) = delete;

    // The modeless window, hidden, without a parent. UI thread.
    void Create();
    void SetServer(const std::string& host, uint16_t port) { socket_.SetServer(host, port); }
    // Where WM_CONNECTSERVER goes.
    void SetLoginTarget(plat::ui::Hwnd login) { login_ = login; }
    bool Query(uint32_t userId) { return socket_.Query(userId); }

    // A double click on the list (UI thread): hides the dialog and posts the selected server.
    void OnDblclkServer();
    plat::ui::TemplateDialog* Window() const { return window_; }
    const std::vector<ServerEntry>& Entries() const { return entries_; }

private:
    // UI thread: shows the dialog, merges an accepted reply and refills the list.
    void OnReply(DirectoryReply kind, const std::vector<ServerEntry>& entries);
    void Refill();

    plat::ui::TemplateDialog* window_ = nullptr;
    std::vector<ServerEntry> entries_;  // UI thread only; list row i shows entries_[i]
    plat::ui::Hwnd login_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    ServerDirectoryClient socket_;
};
