/*
 * Sets up a connection through a proxy in lockstep, each message written whole before its answer
 * is read. ConnectToProxy works on the socket itself and comes first; Negotiate then talks through
 * a Channel and returns at the first non-zero code. After such a failure the stream may stand in
 * the middle of a message, so it cannot be used for another try. Addresses and ports pass through
 * in network order, except the proxy's own port, which is kept in host order.
 */
#include "net/Socks5.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "net/Socket.h"

namespace socks5 {

namespace {
constexpr size_t kMaxCredential = 255;
constexpr uint8_t kLoginVersion = 1;
}  // namespace

void ProxySettings::Set(bool useProxy, const char* proxyHost, uint16_t proxyPort, const char* proxyUser,
                        const char* proxyPassword) {
    use = useProxy;
    host = proxyHost ? proxyHost : "";
    port = proxyPort;
    if (proxyUser != nullptr && *proxyUser != '\0' && !host.empty()) {
        authenticate = true;
        user = proxyUser;
        password = proxyPassword ? proxyPassword : "";
    } else {
        // Clears what an earlier call stored, so a proxy set without a user name does not keep the
        // old login.
        authenticate = false;
        user.clear();
        password.clear();
    }
}

int SocketChannel::WriteAll(const void* data, size_t length) {
    return plat::net::SendAll(fd_, data, length);
}

int SocketChannel::ReadExact(void* buffer, size_t length, int timeoutMs) {
    return plat::net::ReceiveExact(fd_, buffer, length, timeoutMs);
}

int ReplyRemainder(const uint8_t (&head)[kReplyHead], size_t* more) {
    if (head[0] != kVersion) return EPROTO;
    if (head[1] != 0) return ECONNREFUSED;
    // The head already holds the first byte after the address type. For IPv4 that leaves 3 address
    // bytes and 2 port bytes, 5 in all; for IPv6 15 + 2 = 17.
    switch (head[3]) {
        case kAddressIPv4:
            *more = 4 - 1 + 2;
            return 0;
        // Here the head's last byte is the length of the name: 11 means 11 name bytes and 2 port
        // bytes still to read.
        case kAddressDomain:
            *more = size_t{head[4]} + 2;
            return 0;
        case kAddressIPv6:
            *more = 16 - 1 + 2;
            return 0;
        default:
            return EPROTO;
    }
}

BoundAddress ReplyBound(const uint8_t (&head)[kReplyHead], const uint8_t* rest, size_t restLength) {
    BoundAddress bound;
    bound.addressType = head[3];
    // The port is the last two bytes of the reply whatever the address type, so it is found from
    // the end.
    if (restLength >= 2) std::memcpy(&bound.portNet, rest + restLength - 2, 2);
    if (head[3] == kAddressIPv4 && restLength == 5) {
        // The address is split: its first byte came with the head, the other three start the
        // remainder.
        uint8_t address[4] = {head[4], rest[0], rest[1], rest[2]};
        std::memcpy(&bound.addressNet, address, 4);
    }
    return bound;
}

int Negotiate(Channel& channel, const ProxySettings& proxy, uint8_t command, uint32_t addressNet,
              uint16_t portNet, BoundAddress* bound) {
    // Each length is sent as one byte below, where the cast would turn 256 into 0.
    if (proxy.authenticate && (proxy.user.size() > kMaxCredential || proxy.password.size() > kMaxCredential))
        return ENAMETOOLONG;

    // Greeting: with a user, offer user name/password and "none"; else "none" only.
    if (proxy.authenticate) {
        const uint8_t greeting[] = {kVersion, 2, kMethodUserPassword, kMethodNone};
        if (int r = channel.WriteAll(greeting, sizeof greeting); r != 0) return r;
    } else {
        const uint8_t greeting[] = {kVersion, 1, kMethodNone};
        if (int r = channel.WriteAll(greeting, sizeof greeting); r != 0) return r;
    }

    uint8_t choice[2] = {};
    if (int r = channel.ReadExact(choice, sizeof choice, kWaitMs); r != 0) return r;
    if (choice[0] != kVersion) return EPROTO;
    // A proxy that picks the login although it was not offered falls through to the next branch
    // and ends in EACCES.
    if (choice[1] == kMethodUserPassword && proxy.authenticate) {
        std::vector<uint8_t> login;
        login.reserve(3 + proxy.user.size() + proxy.password.size());
        login.push_back(kLoginVersion);
        login.push_back(static_cast<uint8_t>(proxy.user.size()));
        login.insert(login.end(), proxy.user.begin(), proxy.user.end());
        login.push_back(static_cast<uint8_t>(proxy.password.size()));
        login.insert(login.end(), proxy.password.begin(), proxy.password.end());
        if (int r = channel.WriteAll(login.data(), login.size()); r != 0) return r;
        uint8_t answer[2] = {};
        if (int r = channel.ReadExact(answer, sizeof answer, kWaitMs); r != 0) return r;
        if (answer[0] != kLoginVersion) return EPROTO;
        if (answer[1] != 0) return EACCES;
    } else if (choice[1] != kMethodNone) {
        return EACCES;
    }

    // Four fixed bytes, then the address at offset 4 and the port at offset 8.
    uint8_t request[10] = {kVersion, command, 0, kAddressIPv4};
    std::memcpy(request + 4, &addressNet, 4);
    std::memcpy(request + 8, &portNet, 2);
    if (int r = channel.WriteAll(request, sizeof request); r != 0) return r;

    uint8_t head[kReplyHead] = {};
    if (int r = channel.ReadExact(head, sizeof head, kWaitMs); r != 0) return r;
    size_t more = 0;
    if (int r = ReplyRemainder(head, &more); r != 0) return r;
    // Room for the longest remainder, a 255-byte name and its port.
    uint8_t rest[255 + 2] = {};
    // Reads exactly to the end of the reply, since the bytes after it on a CONNECT stream already
    // belong to the target.
    if (int r = channel.ReadExact(rest, more, kWaitMs); r != 0) return r;
    if (bound) *bound = ReplyBound(head, rest, more);
    return 0;
}

int ConnectToProxy(int fd, const ProxySettings& proxy, int timeoutMs, uint32_t* proxyNet) {
    uint32_t address = 0;
    if (int r = plat::net::ResolveIPv4(proxy.host, &address); r != 0) return r;
    if (int r = plat::net::ConnectIPv4(fd, address, plat::net::HostToNet16(proxy.port), timeoutMs); r != 0)
        return r;
    if (proxyNet) *proxyNet = address;
    return 0;
}

// The outputs are written only when true is returned; the payload then starts at byte 10.
bool ParseUdpHeader(const uint8_t* datagram, size_t length, uint32_t* addressNet, uint16_t* portNet) {
    if (length < kUdpHeaderIPv4) return false;
    if (datagram[0] != 0 || datagram[1] != 0) return false;  // reserved
    if (datagram[2] != 0) return false;                      // fragments are not reassembled
    if (datagram[3] != kAddressIPv4) return false;
    std::memcpy(addressNet, datagram + 4, 4);
    std::memcpy(portNet, datagram + 8, 2);
    return true;
}

void WriteUdpHeader(uint8_t* header, uint32_t addressNet, uint16_t portNet) {
    header[0] = 0;
    header[1] = 0;
    header[2] = 0;
    header[3] = kAddressIPv4;
    std::memcpy(header + 4, &addressNet, 4);
    std::memcpy(header + 8, &portNet, 2);
}

}  // namespace socks5
