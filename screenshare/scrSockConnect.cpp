#include "scrSockConnect.h"

#include "ServerLog.h"

namespace {
constexpr const char* kModule = "scrSockConnect";
}

bool scrSockConnect::Init(AddClientFn addClient, int port, bool loopbackOnly) {
    if (thread_.Joinable() || !addClient) return false;
    addClient_ = std::move(addClient);
    if (!socket_.CreateSocket() || !socket_.Bind(port, loopbackOnly, false) || !socket_.Listen()) {
        socket_.Close();
        return false;
    }
    stop_ = false;
    return thread_.Start("scr-listen", plat::ThreadPriority::Normal, [this] { Run(); });
}

void scrSockConnect::Run() {
    SCR_LOG(9, kModule, "started socket connection thread");
    while (!stop_) {
        std::unique_ptr<ScrSocket> accepted = socket_.Accept();
        if (!accepted || stop_) break;
        SCR_LOG(1, kModule, "accepted connection from %s", accepted->PeerAddress().c_str());
        addClient_(std::move(accepted));
    }
    SCR_LOG(9, kModule, "quitting socket connection thread");
}

scrSockConnect::~scrSockConnect() {
    // Shutting the listening socket down wakes the blocked accept; the handle is closed only after the
    // accepting thread has ended.
    stop_ = true;
    socket_.Shutdown();
    thread_.Join();
    socket_.Close();
}
