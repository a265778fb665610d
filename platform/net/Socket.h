#pragma once
// Thin helpers over POSIX IPv4 sockets: name resolution, connect with a time-out, whole sends without
// SIGPIPE, receives with a time-out, UDP datagrams and shutdown. Addresses and ports are in network order.
// Functions that return an int error give 0 or an errno value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sys/Export.h"

namespace plat::net {

inline constexpr int kInvalidSocket = -1;
// Time-out value meaning "wait for ever".
inline constexpr int kNoTimeout = -1;

// Dotted IPv4 text first, else a host-name lookup (IPv4 only). EHOSTUNREACH when the name is unknown.
PLATFORM_API int ResolveIPv4(const std::string& host, uint32_t* addressNet);

// New close-on-exec sockets; kInvalidSocket with errno set on failure.
PLATFORM_API int NewTcpSocket();
PLATFORM_API int NewUdpSocket();

PLATFORM_API int BindIPv4(int fd, uint32_t addressNet, uint16_t portNet);
// Connects a blocking socket, waiting at most timeoutMs (ETIMEDOUT). The socket stays blocking.
PLATFORM_API int ConnectIPv4(int fd, uint32_t addressNet, uint16_t portNet, int timeoutMs);
// Address and port the system gave the socket.
PLATFORM_API int LocalAddress(int fd, uint32_t* addressNet, uint16_t* portNet);

// Waits until the socket is writable (0), timeoutMs passes (ETIMEDOUT) or it fails (its error).
PLATFORM_API int WaitWritable(int fd, int timeoutMs);
// Waits until the socket is readable (0) or timeoutMs passes (ETIMEDOUT).
PLATFORM_API int WaitReadable(int fd, int timeoutMs);

// Sends every byte (looping over short writes, interruptions and a full buffer), never raising SIGPIPE.
PLATFORM_API int SendAll(int fd, const void* data, size_t length);
// Bytes a TCP socket has sent that the peer has not acknowledged yet (0 when none or on error).
PLATFORM_API int UnacknowledgedBytes(int fd);
// Receives up to capacity bytes. On 0, *received holds the count; 0 bytes means an orderly close.
PLATFORM_API int ReceiveSome(int fd, void* buffer, size_t capacity, int timeoutMs, size_t* received);
// Receives exactly length bytes, each wait at most timeoutMs; ECONNRESET when the peer closes first.
PLATFORM_API int ReceiveExact(int fd, void* buffer, size_t length, int timeoutMs);

// One datagram; the number of bytes sent or -1 (errno set).
PLATFORM_API int SendDatagram(int fd, const void* data, size_t length, uint32_t addressNet, uint16_t portNet);
// One datagram into buffer, waiting at most timeoutMs. The datagram's full length (which may exceed
// capacity: the rest was cut off), 0 on time-out or shutdown, -1 on error (errno set).
PLATFORM_API int ReceiveDatagram(int fd, void* buffer, size_t capacity, uint32_t* addressNet,
                                 uint16_t* portNet, int timeoutMs);

// Wakes any thread blocked on the socket; safe from any thread while another uses it.
PLATFORM_API void ShutdownSocket(int fd);
// Releases the descriptor; only once no other thread can use it.
PLATFORM_API void CloseSocket(int fd);

// Helpers for tests and logs: "a.b.c.d" <-> network-order address.
PLATFORM_API uint32_t ParseIPv4(const char* dotted);
PLATFORM_API std::string FormatIPv4(uint32_t addressNet);
PLATFORM_API uint16_t HostToNet16(uint16_t value);
PLATFORM_API uint16_t NetToHost16(uint16_t value);

}  // namespace plat::net
