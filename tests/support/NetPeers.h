#pragma once
// Peers for network tests on 127.0.0.1: a TCP listener with scripted connections, a UDP endpoint, and the
// real SOCKS5 daemons (microsocks, danted) started on free ports.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sys/Clock.h"

namespace testnet {

// A manual clock that yields briefly on every sleep, so reconnect pauses cost milliseconds, not seconds.
class StepClock final : public plat::Clock {
public:
    uint32_t NowMs() override { return now_.load(); }
    void SleepMs(uint32_t ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now_ += ms;
    }

private:
    std::atomic<uint32_t> now_{5000};
};

using Bytes = std::vector<uint8_t>;

// A value that a peer's thread writes and the test reads; a change wakes a waiting test at once.
template <class T>
class Guarded {
public:
    void Set(T value) {
        std::lock_guard<std::mutex> g(m_);
        value_ = std::move(value);
        changed_.notify_all();
    }
    void Update(const std::function<void(T&)>& change) {
        std::lock_guard<std::mutex> g(m_);
        change(value_);
        changed_.notify_all();
    }
    T Get() const {
        std::lock_guard<std::mutex> g(m_);
        return value_;
    }
    // Waits up to timeoutMs for ready(value); the value then.
    T WaitFor(const std::function<bool(const T&)>& ready, int timeoutMs = 5000) const {
        std::unique_lock<std::mutex> g(m_);
        changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return ready(value_); });
        return value_;
    }

private:
    mutable std::mutex m_;
    mutable std::condition_variable changed_;
    T value_{};
};

uint32_t Loopback();     // 127.0.0.1, network order
uint16_t FreeTcpPort();  // host order
uint16_t Net(uint16_t hostPort);

// One accepted TCP connection.
class Conn {
public:
    explicit Conn(int fd) : fd_(fd) {}
    ~Conn();
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;
    // Exactly n bytes, or fewer when the peer closed or timeoutMs passed.
    Bytes Read(size_t n, int timeoutMs = 5000);
    // Whatever arrives until the peer closes or timeoutMs passes.
    Bytes ReadUntilClosed(int timeoutMs = 5000);
    bool Write(const Bytes& bytes);
    void Close();
    int fd() const { return fd_; }

private:
    int fd_;
};

// Listens on 127.0.0.1 and runs handler on its own thread for each connection, one after the other.
// Listening can be stopped and resumed on the same port (a server that goes down and comes back).
class ScriptedServer {
public:
    using Handler = std::function<void(Conn&, ScriptedServer&)>;
    explicit ScriptedServer(Handler handler, uint16_t port = 0);
    explicit ScriptedServer(std::function<void(Conn&)> handler)
        : ScriptedServer([h = std::move(handler)](Conn& c, ScriptedServer&) { h(c); }) {}
    ~ScriptedServer();
    uint16_t Port() const { return port_; }  // host order
    int Accepted() const { return accepted_; }
    void StopListening();
    void Listen();
    // Wakes handlers that wait for it (see WaitReleased).
    void Release();
    bool Released() const { return released_; }
    // For handlers: keeps the connection open until Release (or the server's end).
    void HoldUntilReleased() const;

private:
    void Loop();
    Handler handler_;
    uint16_t port_;
    std::atomic<int> listenFd_{-1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> released_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

// A UDP socket on 127.0.0.1 for tests.
class UdpPeer {
public:
    UdpPeer();
    ~UdpPeer();
    uint16_t Port() const;  // network order
    bool SendTo(const Bytes& data, uint32_t addressNet, uint16_t portNet);
    // One datagram or an empty vector after timeoutMs; sender in *from / *fromPort when given.
    Bytes Receive(int timeoutMs = 3000, uint32_t* from = nullptr, uint16_t* fromPort = nullptr);

private:
    int fd_;
};

// A daemon started on a free port and ended when the object goes.
class Daemon {
public:
    ~Daemon();
    bool ok() const { return pid_ > 0; }
    uint16_t Port() const { return port_; }  // host order
    std::string Error() const { return error_; }

    static Daemon Microsocks(const std::string& user = {}, const std::string& password = {});
    // danted without authentication, config written to dir; error text says why it did not start.
    static Daemon Danted(const std::string& dir);
    Daemon(Daemon&& other) noexcept;

private:
    Daemon() = default;
    // Starts argv (made for a port) on free ports until one listens.
    static Daemon Start(const std::string& name,
                        const std::function<std::vector<std::string>(uint16_t)>& argv);
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    std::string error_;
};

Bytes Frame(uint32_t channel, const Bytes& payload);  // with its length word
}  // namespace testnet
