/*
 * A single thread polls a wake descriptor, the listening socket and the accepted connections, and
 * remembers for each connection how many reply bytes it is still owed. Start binds the socket and
 * launches Run; Stop clears the running flag, wakes the thread and joins it. The byte totals are
 * atomic because other threads may read them while Run adds to them.
 */
#include "BandwidthSink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

namespace confsrv {

BandwidthSink::~BandwidthSink() {
    Stop();
}

bool BandwidthSink::Start(uint16_t port, std::string* error) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    // getsockname replaces the address with the one really bound, so a request for port 0 ends
    // with the chosen port in port_.
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (error) *error = std::string("bandwidth sink: ") + std::strerror(errno);
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    port_ = ntohs(address.sin_port);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void BandwidthSink::Stop() {
    // The exchange lets only one call after a successful Start go on, so the destructor may follow
    // an explicit Stop.
    if (!running_.exchange(false)) return;
    const uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) {
    }
    // Run uses both descriptors until it returns, so they are closed only after the join.
    thread_.join();
    ::close(listenFd_);
    ::close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
}

void BandwidthSink::Run() {
    struct Peer {
        size_t sinceReply = 0;
        size_t owed = 0;  // reply bytes not yet sent
    };
    std::map<int, Peer> peers;
    std::vector<uint8_t> buffer(64 * 1024);
    const std::vector<uint8_t> zeros(kReplyBytes, 0);
    while (running_) {
        std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (auto& [fd, peer] : peers)
            fds.push_back({fd, static_cast<short>(POLLIN | (peer.owed ? POLLOUT : 0)), 0});
        if (::poll(fds.data(), fds.size(), 500) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            // The new socket is not in fds, so it is served from the next round on. Old ones are
            // closed only further down, so its number cannot match an entry of fds.
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) peers[fd] = Peer{};
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            const int fd = fds[i].fd;
            Peer& peer = peers[fd];
            bool closed = false;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
                if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR))) {
                    closed = true;
                } else if (n > 0) {
                    received_ += static_cast<uint64_t>(n);
                    peer.sinceReply += static_cast<size_t>(n);
                    // Only whole blocks count and the remainder is carried over: 25,000 bytes from
                    // a fresh start owe 2 * 1,024 = 2,048 bytes and leave 4,520 in sinceReply.
                    peer.owed += peer.sinceReply / kReplyEvery * kReplyBytes;
                    peer.sinceReply %= kReplyEvery;
                }
            }
            // When the socket takes no more, the rest stays in owed and makes the next poll wait
            // for POLLOUT as well.
            while (!closed && peer.owed) {
                const ssize_t n = ::send(fd, zeros.data(), std::min(peer.owed, zeros.size()), MSG_NOSIGNAL);
                if (n <= 0) break;
                sent_ += static_cast<uint64_t>(n);
                peer.owed -= static_cast<size_t>(n);
            }
            if (closed) {
                ::close(fd);
                peers.erase(fd);
            }
        }
    }
    for (auto& [fd, peer] : peers) ::close(fd);
}

}  // namespace confsrv
