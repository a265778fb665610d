#include "scrSockConnect.h"

#include <algorithm>
#include <chrono>

#include "ServerLog.h"

namespace {
constexpr const char* kModule = "scrSockConnect";
constexpr int kFirstBackoffMs = 10;
constexpr int kMaxBackoffMs = 1000;
}  // namespace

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
    int backoffMs = kFirstBackoffMs;
    while (!stop_) {
        std::unique_ptr<ScrSocket> accepted = socket_.Accept();
        if (stop_) break;
        if (!accepted) {
            // Out of descriptors or memory, or a connection that broke while it waited: try again later.
            SCR_LOG(4, kModule, "accept failed - retrying in %d ms", backoffMs);
            std::unique_lock<std::mutex> lock(stopLock_);
            stopped_.wait_for(lock, std::chrono::milliseconds(backoffMs), [this] { return stop_.load(); });
            backoffMs = std::min(backoffMs * 2, kMaxBackoffMs);
            continue;
        }
        backoffMs = kFirstBackoffMs;
        SCR_LOG(1, kModule, "accepted connection from %s", accepted->PeerAddress().c_str());
        addClient_(std::move(accepted));
    }
    SCR_LOG(9, kModule, "quitting socket connection thread");
}

scrSockConnect::~scrSockConnect() {
    // Shutting the listening socket down wakes the blocked accept; the handle is closed only after the
    // accepting thread has ended.
    {
        std::lock_guard<std::mutex> guard(stopLock_);
        stop_ = true;
    }
    stopped_.notify_all();
    socket_.Shutdown();
    thread_.Join();
    socket_.Close();
}
