#include "net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat::net {

namespace {

sockaddr_in MakeAddress(uint32_t addressNet, uint16_t portNet) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addressNet;
    sa.sin_port = portNet;
    return sa;
}

int ErrnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

// poll() on one descriptor, retried after signals. >0 ready, 0 timed out, -1 error.
int PollOne(int fd, short events, int timeoutMs, short* revents) {
    pollfd p{fd, events, 0};
    for (;;) {
        int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (revents) *revents = p.revents;
        return r;
    }
}

}  // namespace

int ResolveIPv4(const std::string& host, uint32_t* addressNet) {
    in_addr a{};
    if (::inet_pton(AF_INET, host.c_str(), &a) == 1) {
        *addressNet = a.s_addr;
        return 0;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int r = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (r != 0 || list == nullptr) {
        if (list) ::freeaddrinfo(list);
        return r == EAI_SYSTEM ? ErrnoOr(EHOSTUNREACH) : EHOSTUNREACH;
    }
    *addressNet = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(list);
    return 0;
}

int NewTcpSocket() {
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
}

int NewUdpSocket() {
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
}

int BindIPv4(int fd, uint32_t addressNet, uint16_t portNet) {
    sockaddr_in sa = MakeAddress(addressNet, portNet);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return ErrnoOr(EINVAL);
    return 0;
}

int ConnectIPv4(int fd, uint32_t addressNet, uint16_t portNet, int timeoutMs) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return ErrnoOr(EBADF);
    sockaddr_in sa = MakeAddress(addressNet, portNet);
    int result = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) {
            result = ErrnoOr(ECONNREFUSED);
        } else {
            short revents = 0;
            int r = PollOne(fd, POLLOUT, timeoutMs, &revents);
            if (r == 0) {
                result = ETIMEDOUT;
            } else if (r < 0) {
                result = ErrnoOr(EIO);
            } else {
                int error = 0;
                socklen_t len = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = ErrnoOr(EIO);
                // A socket shut down while connecting reports no error but is not connected either.
                if (error == 0 && (revents & (POLLHUP | POLLERR))) error = ECONNABORTED;
                result = error;
            }
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    if (result == 0) {
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return result;
}

int LocalAddress(int fd, uint32_t* addressNet, uint16_t* portNet) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return ErrnoOr(EBADF);
    *addressNet = sa.sin_addr.s_addr;
    *portNet = sa.sin_port;
    return 0;
}

int WaitWritable(int fd, int timeoutMs) {
    short revents = 0;
    int r = PollOne(fd, POLLOUT, timeoutMs, &revents);
    if (r == 0) return ETIMEDOUT;
    if (r < 0) return ErrnoOr(EIO);
    if (revents & (POLLERR | POLLNVAL)) {
        int error = 0;
        socklen_t len = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
        return error != 0 ? error : EIO;
    }
    return 0;
}

int WaitReadable(int fd, int timeoutMs) {
    int r = PollOne(fd, POLLIN, timeoutMs, nullptr);
    if (r == 0) return ETIMEDOUT;
    if (r < 0) return ErrnoOr(EIO);
    return 0;
}

int SendAll(int fd, const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        ssize_t n = ::send(fd, p, length, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A socket with a send time-out (or made non-blocking) waits for room, like a blocking one.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (PollOne(fd, POLLOUT, kNoTimeout, nullptr) < 0) return ErrnoOr(EIO);
                continue;
            }
            return ErrnoOr(EIO);
        }
        p += n;
        length -= static_cast<size_t>(n);
    }
    return 0;
}

int ReceiveSome(int fd, void* buffer, size_t capacity, int timeoutMs, size_t* received) {
    *received = 0;
    if (timeoutMs != kNoTimeout) {
        if (int r = WaitReadable(fd, timeoutMs); r != 0) return r;
    }
    for (;;) {
        ssize_t n = ::recv(fd, buffer, capacity, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrnoOr(EIO);
        }
        *received = static_cast<size_t>(n);
        return 0;
    }
}

int ReceiveExact(int fd, void* buffer, size_t length, int timeoutMs) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        size_t got = 0;
        if (int r = ReceiveSome(fd, p, length, timeoutMs, &got); r != 0) return r;
        if (got == 0) return ECONNRESET;
        p += got;
        length -= got;
    }
    return 0;
}

int SendDatagram(int fd, const void* data, size_t length, uint32_t addressNet, uint16_t portNet) {
    sockaddr_in sa = MakeAddress(addressNet, portNet);
    for (;;) {
        ssize_t n = ::sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? -1 : static_cast<int>(n);
    }
}

int ReceiveDatagram(int fd, void* buffer, size_t capacity, uint32_t* addressNet, uint16_t* portNet,
                    int timeoutMs) {
    short revents = 0;
    int r = PollOne(fd, POLLIN, timeoutMs, &revents);
    if (r == 0) return 0;
    if (r < 0) return -1;
    if (!(revents & POLLIN)) {
        if (revents & POLLNVAL) {
            errno = EBADF;
            return -1;
        }
        return 0;  // shut down
    }
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    for (;;) {
        // MSG_TRUNC makes the kernel report the datagram's real length even when it did not fit.
        ssize_t n = ::recvfrom(fd, buffer, capacity, MSG_TRUNC | MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&sa), &len);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
            return -1;
        }
        *addressNet = sa.sin_addr.s_addr;
        *portNet = sa.sin_port;
        return static_cast<int>(n);
    }
}

void ShutdownSocket(int fd) {
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

int UnacknowledgedBytes(int fd) {
    int pending = 0;
    return ::ioctl(fd, SIOCOUTQ, &pending) == 0 ? pending : 0;
}

void CloseSocket(int fd) {
    if (fd >= 0) ::close(fd);
}

uint32_t ParseIPv4(const char* dotted) {
    in_addr a{};
    return ::inet_pton(AF_INET, dotted, &a) == 1 ? a.s_addr : 0;
}

std::string FormatIPv4(uint32_t addressNet) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = addressNet;
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

uint16_t HostToNet16(uint16_t value) {
    return htons(value);
}
uint16_t NetToHost16(uint16_t value) {
    return ntohs(value);
}

}  // namespace plat::net
