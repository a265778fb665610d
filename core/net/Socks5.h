#pragma once
// The client half of a SOCKS5 set-up (RFC 1928, user name/password per RFC 1929), shared by the TCP client
// and the UDP media socket. The exchange runs over any byte channel so that it can be tested and fuzzed
// without sockets.
//
// Errors are errno values: socket errors as they come, ETIMEDOUT for a wait that ran out, ECONNRESET when
// the proxy closes during the set-up, EPROTO for a malformed answer, EACCES when no method is acceptable or
// the login is refused, ECONNREFUSED when the proxy refuses the request, ENAMETOOLONG for a user name or
// password that does not fit its one-byte length (refused before anything is sent).
#include <cstddef>
#include <cstdint>
#include <string>

namespace socks5 {

inline constexpr uint8_t kVersion = 5;
inline constexpr uint8_t kCommandConnect = 1;
inline constexpr uint8_t kCommandUdpAssociate = 3;
inline constexpr uint8_t kAddressIPv4 = 1;
inline constexpr uint8_t kAddressDomain = 3;
inline constexpr uint8_t kAddressIPv6 = 4;
inline constexpr uint8_t kMethodNone = 0;
inline constexpr uint8_t kMethodUserPassword = 2;
// Every wait of the set-up, the method choice included.
inline constexpr int kWaitMs = 8000;
// Size of the fixed head of a reply: version, reply code, reserved, address type, first address byte.
inline constexpr size_t kReplyHead = 5;
// The header of a datagram relayed through a UDP association, for an IPv4 address.
inline constexpr size_t kUdpHeaderIPv4 = 10;

// The proxy settings a connection keeps (and reuses for every reconnect).
struct ProxySettings {
    bool use = false;
    std::string host;
    uint16_t port = 0;  // host order
    bool authenticate = false;
    std::string user;
    std::string password;

    // A user name (null or empty: none configured) with a non-empty host offers the user name/password
    // method beside "no authentication"; without one the greeting offers "no authentication" alone.
    void Set(bool useProxy, const char* proxyHost, uint16_t proxyPort, const char* proxyUser,
             const char* proxyPassword);
};

// Where a reply says the proxy is bound (network order). Only IPv4 addresses are kept.
struct BoundAddress {
    uint8_t addressType = 0;
    uint32_t addressNet = 0;
    uint16_t portNet = 0;
};

class Channel {
public:
    virtual ~Channel() = default;
    virtual int WriteAll(const void* data, size_t length) = 0;
    virtual int ReadExact(void* buffer, size_t length, int timeoutMs) = 0;
};

// A channel over a connected stream socket.
class SocketChannel final : public Channel {
public:
    explicit SocketChannel(int fd) : fd_(fd) {}
    int WriteAll(const void* data, size_t length) override;
    int ReadExact(void* buffer, size_t length, int timeoutMs) override;

private:
    int fd_;
};

// Checks the fixed head of a CONNECT or UDP ASSOCIATE reply and says how many bytes follow it.
int ReplyRemainder(const uint8_t (&head)[kReplyHead], size_t* more);
// The bound address of a complete reply (head plus the remainder given by ReplyRemainder).
BoundAddress ReplyBound(const uint8_t (&head)[kReplyHead], const uint8_t* rest, size_t restLength);

// Greeting, method choice, optional login, then the request (command with an IPv4 address and port in
// network order) and its reply. 0 on success, with the reply's bound address in *bound when given.
int Negotiate(Channel& channel, const ProxySettings& proxy, uint8_t command, uint32_t addressNet,
              uint16_t portNet, BoundAddress* bound);

// Resolves the proxy host and connects fd to it (at most timeoutMs). The proxy's address in *proxyNet.
int ConnectToProxy(int fd, const ProxySettings& proxy, int timeoutMs, uint32_t* proxyNet);

// Parses the header of a datagram received from a UDP relay. False (drop it) when it is too short, is a
// fragment, or names something other than an IPv4 sender.
bool ParseUdpHeader(const uint8_t* datagram, size_t length, uint32_t* addressNet, uint16_t* portNet);
// Writes the kUdpHeaderIPv4-byte header for an IPv4 destination at header.
void WriteUdpHeader(uint8_t* header, uint32_t addressNet, uint16_t portNet);

}  // namespace socks5
