#include "ScrSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "ServerLog.h"

namespace {

constexpr const char* kModule = "ScrSocket";

bool SetNoDelay(int fd) {
    int one = 1;
    return setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
}

bool SetNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

std::string FormatAddress(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) return "<unavailable>";
    return text;
}

bool ResolveIPv4(const char* host, in_addr* out) {
    if (inet_pton(AF_INET, host, out) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result) return false;
    *out = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
    freeaddrinfo(result);
    return true;
}

// Waits until a socket whose connect() was interrupted has finished connecting.
bool FinishInterruptedConnect(int fd) {
    pollfd p{fd, POLLOUT, 0};
    for (;;) {
        int n = poll(&p, 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        break;
    }
    int error = 0;
    socklen_t len = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

}  // namespace

ScrSocket::ScrSocket() : ScrSocket(-1) {}

ScrSocket::ScrSocket(int fd) : fd_(fd) {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

ScrSocket::~ScrSocket() {
    Close();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool ScrSocket::CreateSocket() {
    if (fd_.load() >= 0) Close();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int one = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 || !SetNoDelay(fd)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    shutDown_ = false;
    return true;
}

bool ScrSocket::ConnectTo(const char* host, int port) {
    int fd = fd_.load();
    if (fd < 0 || !host || port <= 0 || port > 65535) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (!ResolveIPv4(host, &address.sin_addr)) return false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINTR || !FinishInterruptedConnect(fd)) return false;
    }
    return SetNonBlocking(fd);
}

bool ScrSocket::Bind(int port, bool loopbackOnly, bool checkInUse) {
    int fd = fd_.load();
    if (fd < 0 || port < 0 || port > 65535) return false;
    if (port != 0 && checkInUse) {
        ScrSocket probe;
        if (probe.CreateSocket() && probe.ConnectTo("localhost", port)) return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool ScrSocket::Listen() {
    int fd = fd_.load();
    return fd >= 0 && ::listen(fd, 5) == 0;
}

std::unique_ptr<ScrSocket> ScrSocket::Accept() {
    int fd = fd_.load();
    if (fd < 0) return nullptr;
    int accepted;
    do {
        accepted = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    } while (accepted < 0 && (errno == EINTR || errno == ECONNABORTED));
    if (accepted < 0) return nullptr;
    if (!SetNoDelay(accepted)) {
        ::close(accepted);
        return nullptr;
    }
    std::unique_ptr<ScrSocket> socket(new (std::nothrow) ScrSocket(accepted));
    if (!socket) {
        ::shutdown(accepted, SHUT_RDWR);
        ::close(accepted);
    }
    return socket;
}

std::string ScrSocket::PeerAddress() const {
    sockaddr_in address{};
    socklen_t len = sizeof address;
    if (getpeername(fd_.load(), reinterpret_cast<sockaddr*>(&address), &len) != 0) return "<unavailable>";
    return FormatAddress(address);
}

std::string ScrSocket::LocalAddress() const {
    sockaddr_in address{};
    socklen_t len = sizeof address;
    if (getsockname(fd_.load(), reinterpret_cast<sockaddr*>(&address), &len) != 0) return "<unavailable>";
    return FormatAddress(address);
}

int ScrSocket::LocalPort() const {
    sockaddr_in address{};
    socklen_t len = sizeof address;
    if (getsockname(fd_.load(), reinterpret_cast<sockaddr*>(&address), &len) != 0) return 0;
    return ntohs(address.sin_port);
}

bool ScrSocket::SetIoTimeout(int milliseconds) {
    if (milliseconds < 0) return false;
    ioTimeoutMs_ = milliseconds;
    return true;
}

size_t ScrSocket::QueuedBytes() const {
    std::lock_guard<std::mutex> guard(queueLock_);
    size_t total = 0;
    for (const auto& buffer : queue_) total += buffer.size();
    return total - sentOfHead_;
}

bool ScrSocket::QueueBytes(const void* data, size_t length) {
    if (length == 0) return true;
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        if (unsentBytes_ + length > kMaxUnsentBytes) {
            // A viewer that does not read its updates is not buffered without bound: it is let go.
            SCR_LOG(4, kModule, "viewer does not read its updates - closing the connection");
            queue_.clear();
            sentOfHead_ = 0;
            unsentBytes_ = 0;
            if (int fd = fd_.load(); fd >= 0) {
                shutDown_ = true;
                ::shutdown(fd, SHUT_RDWR);
            }
            return false;
        }
        unsentBytes_ += length;
        const auto* bytes = static_cast<const uint8_t*>(data);
        queue_.emplace_back(bytes, bytes + length);
        queuedTotal_ += length;
    }
    Wake();
    return true;
}

bool ScrSocket::FlushQueue() {
    std::lock_guard<std::mutex> guard(queueLock_);
    return FlushLocked();
}

bool ScrSocket::FlushLocked() {
    if (queue_.empty()) return true;
    const std::vector<uint8_t>& head = queue_.front();
    size_t count = std::min(head.size() - sentOfHead_, kMaxWrite);
    ssize_t n;
    do {
        n = ::send(fd_.load(), head.data() + sentOfHead_, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (WouldBlock(errno)) return true;
        SCR_LOG(4, kModule, "socket error");
        return false;
    }
    sentOfHead_ += static_cast<size_t>(n);
    unsentBytes_ -= static_cast<size_t>(n);
    if (sentOfHead_ >= head.size()) {
        queue_.pop_front();
        sentOfHead_ = 0;
    }
    return true;
}

bool ScrSocket::SendFully(const void* data, size_t length) {
    QueueBytes(data, length);
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(queueLock_);
            if (queue_.empty()) return !shutDown_.load();
        }
        int fd = fd_.load();
        if (fd < 0) return false;
        pollfd p{fd, POLLOUT, 0};
        int n = poll(&p, 1, 1000);
        if (n == 0) continue;
        if (n < 0) {
            if (errno == EINTR) continue;
            SCR_LOG(4, kModule, "socket error in select()");
            return false;
        }
        if (!FlushQueue()) return false;
    }
}

bool ScrSocket::ReadFully(void* buffer, size_t length) {
    auto* out = static_cast<uint8_t*>(buffer);
    const int timeoutMs = ioTimeoutMs_.load();
    auto lastProgress = std::chrono::steady_clock::now();
    while (length > 0) {
        int fd = fd_.load();
        if (fd < 0) return false;
        DrainWake();
        bool pending;
        {
            std::lock_guard<std::mutex> guard(queueLock_);
            pending = !queue_.empty();
        }
        pollfd p[2] = {{fd, static_cast<short>(POLLIN | (pending ? POLLOUT : 0)), 0}, {wakeFd_, POLLIN, 0}};
        int wait = wakeFd_ >= 0 ? -1 : 50;
        if (timeoutMs > 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                lastProgress + std::chrono::milliseconds(timeoutMs) - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                SCR_LOG(4, kModule, "read timed out");
                return false;
            }
            wait = wait < 0 ? int(left.count()) : std::min(wait, int(left.count()));
        }
        int n = poll(p, wakeFd_ >= 0 ? 2 : 1, wait);
        if (n == 0) continue;
        if (n < 0) {
            if (errno == EINTR) continue;
            SCR_LOG(4, kModule, "socket error in select()");
            return false;
        }
        if (pending && (p[0].revents & POLLOUT) && !(p[0].revents & (POLLERR | POLLHUP))) {
            if (!FlushQueue()) return false;
        }
        if (p[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            ssize_t got = ::recv(fd, out, length, 0);
            if (got < 0) {
                if (errno == EINTR || WouldBlock(errno)) continue;
                SCR_LOG(4, kModule, "socket error");
                return false;
            }
            if (got == 0) {
                SCR_LOG(4, kModule, "zero bytes read");
                return false;
            }
            out += got;
            length -= static_cast<size_t>(got);
            lastProgress = std::chrono::steady_clock::now();
        }
    }
    return true;
}

void ScrSocket::Wake() {
    if (wakeFd_ < 0) return;
    uint64_t one = 1;
    ssize_t n;
    do {
        n = ::write(wakeFd_, &one, sizeof one);
    } while (n < 0 && errno == EINTR);
}

void ScrSocket::DrainWake() {
    if (wakeFd_ < 0) return;
    uint64_t count;
    while (::read(wakeFd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

void ScrSocket::ClearQueue() {
    std::lock_guard<std::mutex> guard(queueLock_);
    queue_.clear();
    sentOfHead_ = 0;
    unsentBytes_ = 0;
}

void ScrSocket::Shutdown() {
    int fd = fd_.load();
    if (fd >= 0) {
        SCR_LOG(10, kModule, "shutdown socket");
        shutDown_ = true;
        ::shutdown(fd, SHUT_RDWR);
    }
    ClearQueue();
}

void ScrSocket::Close() {
    int fd = fd_.exchange(-1);
    if (fd >= 0) {
        SCR_LOG(10, kModule, "closing socket");
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    ClearQueue();
}
