#pragma once
// A UDP socket with a receive thread that queues every datagram and a delivery thread that hands them, in
// arrival order, to OnReceive and then to the subscribers. It can send and receive through a SOCKS5 proxy's
// UDP relay, kept alive by a TCP control connection of its own.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "net/Socks5.h"
#include "sys/Thread.h"

class CUDPSocket {
public:
    // The receive buffer; longer datagrams are dropped.
    static constexpr int kMaxDatagram = 2048;
    static constexpr int kModeDirect = 0;
    static constexpr int kModeRelay = 1;
    // SetProxy's answer when an association already exists (it is kept).
    static constexpr int kRelayKept = 3;
    // Datagrams waiting for the delivery thread at most; beyond it the oldest is dropped (and counted).
    static constexpr size_t kMaxQueued = 1024;

    // A subscriber: data, length, sender address and port (network order). Non-zero stops the walk.
    using Handler = std::function<int(const uint8_t*, int, uint32_t, uint16_t)>;

    // Binds to any local address and portNet (0: any port). The two threads start with the first
    // Subscribe, SendTo or SetProxy (or Start), so that no datagram reaches OnReceive of an object that is
    // still being constructed; what arrives before waits in the socket.
    explicit CUDPSocket(uint16_t portNet = 0);
    virtual ~CUDPSocket();
    CUDPSocket(const CUDPSocket&) = delete;
    CUDPSocket& operator=(const CUDPSocket&) = delete;

    // Called on the delivery thread before the subscribers. The default does nothing.
    virtual int OnReceive(const uint8_t* data, int length, uint32_t addressNet, uint16_t portNet);

    // One datagram to address:port (network order), through the relay in relay mode. The bytes the socket
    // sent, or -1 (also when relay mode has no relay).
    int SendTo(const void* data, int length, uint32_t addressNet, uint16_t portNet);

    // Stores the settings and the mode (use = relay mode). With use set and no association yet, opens the
    // control connection and asks for a UDP association: 0, or the error (the mode stays). kRelayKept when
    // an association exists already.
    int SetProxy(bool use, const char* host, uint16_t port, const char* user, const char* password);

    // Starts the receive and delivery threads once (later calls do nothing).
    void Start();

    // Newest first. Subscribe returns an id for Unsubscribe.
    int Subscribe(Handler handler);
    void Unsubscribe(int id);

    // Accept datagrams only from this sender (network order; port 0: any port; address 0: anyone). In
    // relay mode the datagram must come from the relay and name this sender in its header.
    void RestrictSenders(uint32_t addressNet, uint16_t portNet);

    // Ends both threads after delivering what is queued, and closes the sockets. Subclasses that
    // override OnReceive call it from their destructor. Idempotent.
    void Close();

    bool IsOpen() const;
    // Datagrams received and not yet taken by the delivery thread.
    size_t Queued();
    // Datagrams dropped because the delivery queue was full.
    uint64_t Dropped() const { return dropped_.load(); }
    int Mode() const { return mode_; }
    uint16_t LocalPort() const;  // network order
    bool HasRelay() const;
    uint32_t RelayAddress() const;
    uint16_t RelayPort() const;

private:
    struct Datagram {
        uint32_t addressNet;
        uint16_t portNet;
        std::vector<uint8_t> data;
    };
    void ReceiveThread();
    void DeliveryThread();
    // Checks a received datagram and strips the relay header; false to drop it.
    bool Accept(const uint8_t* data, int length, uint32_t fromNet, uint16_t fromPortNet, Datagram* out) const;
    void SetRelay(uint32_t addressNet, uint16_t portNet);

    int fd_ = -1;
    int controlFd_ = -1;
    // Held shared by every use of the descriptors after construction and exclusively by Close, which
    // releases them: a send after Close must not reach a descriptor number the process has reused.
    mutable std::shared_mutex fdLock_;
    bool fdClosed_ = false;
    std::mutex proxyLock_;
    socks5::ProxySettings proxy_;
    std::atomic<int> mode_{kModeDirect};
    // Relay address (low 32 bits), port (next 16) and a presence bit, so that senders read one word.
    std::atomic<uint64_t> relay_{0};
    std::atomic<uint64_t> accepted_{0};
    std::atomic<bool> stop_{false};
    std::once_flag started_;
    std::mutex closeLock_;
    bool closed_ = false;

    std::mutex queueLock_;
    std::condition_variable queued_;
    std::deque<Datagram> queue_;
    std::atomic<uint64_t> dropped_{0};

    std::mutex subscriberLock_;
    std::vector<std::pair<int, Handler>> subscribers_;
    int nextId_ = 1;

    plat::Thread receiveThread_;
    plat::Thread deliveryThread_;
};
