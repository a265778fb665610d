/*
 * Sends list requests and passes on replies that come from the address Query looked up. SetServer
 * has to come before the first Query, which fails while the host is empty. The address and port
 * are atomic because Query and the delivery thread's OnReceive share the address; the lock covers
 * the host name.
 */
#include "ServerDirectoryClient.h"

#include "net/Socket.h"

ServerDirectoryClient::ServerDirectoryClient(ReplyHandler onReply)
    : CUDPSocket(0), onReply_(std::move(onReply)) {
    // Comes after onReply_ is set, since OnReceive uses it on the delivery thread.
    Start();
}

ServerDirectoryClient::~ServerDirectoryClient() {
    // Closes while the members OnReceive uses still exist; in the base destructor they would be
    // gone.
    Close();
}

void ServerDirectoryClient::SetServer(const std::string& host, uint16_t port) {
    std::lock_guard guard(lock_);
    host_ = host;
    portNet_ = plat::net::HostToNet16(port);
}

bool ServerDirectoryClient::Query(uint32_t userId) {
    if (address_ == 0) {
        std::string host;
        {
            // The name is copied so that the lookup, which can take long, runs without the lock.
            std::lock_guard guard(lock_);
            host = host_;
        }
        uint32_t resolved = 0;
        if (host.empty() || plat::net::ResolveIPv4(host, &resolved) != 0 || resolved == 0) return false;
        address_ = resolved;
    }
    const auto request = MakeServerListRequest(userId);
    return SendTo(request.data(), static_cast<int>(request.size()), address_, portNet_) == 8;
}

int ServerDirectoryClient::OnReceive(const uint8_t* data, int length, uint32_t addressNet, uint16_t) {
    const uint32_t directory = address_.load();
    // Until a lookup has succeeded the address is 0 and every datagram is dropped.
    if (directory == 0 || addressNet != directory) return length;
    std::vector<ServerEntry> entries;
    const DirectoryReply kind =
        ParseServerListReply(data, length > 0 ? static_cast<size_t>(length) : 0, entries);
    if (onReply_) onReply_(kind, std::move(entries));
    return length;
}
