#pragma once
// The server's listening side: accepts connections on a port on its own thread and hands each new socket
// to the server. A failed accept (no descriptors left, for one) is retried after a growing pause. Not
// started by the program, which only serves relayed connections.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "ScrSocket.h"
#include "sys/Thread.h"

class scrSockConnect {
public:
    // Receives each accepted socket; the server serves it as an unauthenticated, non-shared viewer.
    using AddClientFn = std::function<void(std::unique_ptr<ScrSocket>)>;

    scrSockConnect() = default;
    ~scrSockConnect();
    scrSockConnect(const scrSockConnect&) = delete;
    scrSockConnect& operator=(const scrSockConnect&) = delete;

    // Creates, binds (loopback only as the server's setting says) and listens, then starts the accepting
    // thread. Port 0 takes a free port (see Port).
    bool Init(AddClientFn addClient, int port, bool loopbackOnly);
    int Port() const { return socket_.LocalPort(); }

private:
    void Run();

    ScrSocket socket_;
    AddClientFn addClient_;
    std::atomic<bool> stop_{false};
    std::mutex stopLock_;
    std::condition_variable stopped_;
    plat::Thread thread_;
};
