#pragma once
// The server choice's UDP socket: asks the server directory for its list (never through the proxy) and
// passes on what the directory, and only the directory, answers.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ServerDirectory.h"
#include "net/UDPSocket.h"

class ServerDirectoryClient : public CUDPSocket {
public:
    // Called on the socket's delivery thread for every datagram from the directory, with the servers of
    // an accepted reply (empty otherwise).
    using ReplyHandler = std::function<void(DirectoryReply kind, std::vector<ServerEntry> entries)>;

    explicit ServerDirectoryClient(ReplyHandler onReply);
    ~ServerDirectoryClient() override;

    // The directory's host name and UDP port (host order).
    void SetServer(const std::string& host, uint16_t port);
    // Sends one request. The host name is looked up the first time only (a failed lookup drops the
    // request and is tried again next time). False when nothing was sent.
    bool Query(uint32_t userId);
    uint32_t DirectoryAddress() const { return address_.load(); }

    int OnReceive(const uint8_t* data, int length, uint32_t addressNet, uint16_t portNet) override;

private:
    ReplyHandler onReply_;
    std::mutex lock_;
    std::string host_;
    std::atomic<uint16_t> portNet_{0};
    std::atomic<uint32_t> address_{0};
};
