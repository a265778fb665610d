/*
 * Joins two TCP connections into one byte stream: one out to a server and one in from a viewer
 * program on this machine. Open must succeed before Run, since it makes both the server connection
 * and the listening socket that Run needs. Run waits for a viewer belonging to this process's
 * user, stops listening, and copies bytes until one side ends. The two descriptors are members,
 * with -1 meaning none, so whatever Run has not closed is left to the destructor.
 */
#include "ViewerRelay.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LoopbackOwner.h"
#include "ScreenRelay.h"
#include "net/Socket.h"

namespace {

bool ReadExactly(int fd, uint8_t* out, size_t length, int timeoutMs) {
    return plat::net::ReceiveExact(fd, out, length, timeoutMs) == 0;
}

bool WriteAll(int fd, const uint8_t* data, size_t length) {
    return plat::net::SendAll(fd, data, length) == 0;
}

// Tries the host's IPv4 addresses in the order the resolver gives them and returns the first
// socket that connects, or -1 if the lookup or every attempt fails. The caller owns the
// descriptor.
int Connect(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            close(fd);
            // Back to -1, so that the loop goes on to the next address and a failure on the last
            // one is reported as such.
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd >= 0) {
        int one = 1;
        // Sends small writes at once instead of gathering them, which matters for short messages
        // such as key and pointer events.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

}  // namespace

ViewerRelay::~ViewerRelay() {
    if (relayFd_ >= 0) close(relayFd_);
    if (listenFd_ >= 0) close(listenFd_);
}

bool ViewerRelay::Open(const std::string& host, int port, uint32_t myId, uint32_t otherId, int localPort,
                       int answerTimeoutMs, std::string* error) {
    relayFd_ = Connect(host, port);
    if (relayFd_ < 0) {
        if (error) *error = "cannot connect to " + host + ":" + std::to_string(port);
        return false;
    }
    const auto records = screenrelay::RelayRecords(myId, otherId);
    uint8_t answer[screenrelay::kAnswerSize];
    if (!WriteAll(relayFd_, records.data(), records.size()) ||
        !ReadExactly(relayFd_, answer, sizeof answer, answerTimeoutMs)) {
        // The connected socket stays in relayFd_ on this and later failures; the destructor closes
        // it.
        if (error) *error = "the conference server did not pair the share";
        return false;
    }
    // -1: the first free port from 5900 on, so that viewers taking "host:display" can reach it.
    const int first = localPort < 0 ? kDisplayBase : localPort,
              last = localPort < 0 ? kDisplayBase + 99 : localPort;
    sockaddr_in address{};
    bool bound = false;
    // A fixed port, or 0, gives a single attempt. With -1 and port 5900 taken, the second round
    // binds 5901, which a viewer reaches as display 1.
    for (int candidate = first; candidate <= last && !bound; ++candidate) {
        if (listenFd_ >= 0) close(listenFd_);
        listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address = sockaddr_in{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(candidate));
        bound = listenFd_ >= 0 && bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    socklen_t length = sizeof address;
    // getsockname overwrites address with what was really bound, so localPort_ gets the port the
    // system chose when 0 was asked for.
    if (!bound || listen(listenFd_, 1) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (error) *error = "cannot listen on 127.0.0.1";
        return false;
    }
    localPort_ = ntohs(address.sin_port);
    return true;
}

int ViewerRelay::AcceptOwnUsersViewer(int acceptTimeoutMs) {
    // Any local user can connect to a loopback port: the sharer's screen goes only to a program of ours.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(acceptTimeoutMs);
    for (;;) {
        // Measured again each round against one deadline, so refused connections cannot stretch
        // the total wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{listenFd_, POLLIN, 0};
        // The zero check comes first because poll takes a negative timeout as waiting forever.
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return -1;
        const int local = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (local < 0) continue;
        const auto owner = LoopbackPeerOwner(local);
        // An owner that cannot be determined counts as a stranger: the connection is closed and
        // counted, and the wait goes on.
        if (owner && *owner == geteuid()) return local;
        std::fprintf(stderr, "viewer: refused a local connection from %s\n",
                     owner ? ("user " + std::to_string(*owner)).c_str() : "an unknown user");
        close(local);
        ++refused_;
    }
}

bool ViewerRelay::Run(int acceptTimeoutMs) {
    if (listenFd_ < 0 || relayFd_ < 0) return false;
    const int local = AcceptOwnUsersViewer(acceptTimeoutMs);
    // Both sockets are still open after a timeout, so Run may be called again.
    if (local < 0) return false;
    // One viewer per share: from here on the port takes no further connections.
    close(listenFd_);
    listenFd_ = -1;
    // One loop for both directions: a side is read only while the other can take what is read, so a
    // slow reader holds its writer back.
    pollfd fds[2] = {{local, POLLIN, 0}, {relayFd_, POLLIN, 0}};
    uint8_t buffer[65536];
    for (bool open = true; open;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2 && open; ++i) {
            // Hang-ups and errors also go to recv, whose result of 0 or less then ends the loop.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            open = n > 0 && WriteAll(fds[1 - i].fd, buffer, size_t(n));
        }
    }
    shutdown(relayFd_, SHUT_RDWR);
    close(local);
    close(relayFd_);
    // Keeps the destructor from closing a descriptor number that may have been reused, and makes a
    // second Run return false.
    relayFd_ = -1;
    return true;
}

bool SplitHostPort(const std::string& text, std::string& host, int& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string digits = text.substr(colon + 1);
    // At most five digits keeps atoi within int; 99999 gets through here and fails the range check
    // below. Signs and spaces are refused.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::atoi(digits.c_str());
    if (port < 1 || port > 65535) return false;
    host = text.substr(0, colon);
    return true;
}
