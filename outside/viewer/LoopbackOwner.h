#pragma once
// Who owns the other end of a TCP connection over the loopback: the kernel's table of TCP sockets
// (/proc/net/tcp and tcp6) names the user that opened each socket. Unix-socket credentials do not exist
// for TCP, so this is how a local listener tells its own user's programs from everybody else's.
#include <netinet/in.h>
#include <sys/types.h>

#include <optional>
#include <string_view>

// The owner of the socket whose own address is `from` and whose peer is `to`, looked up in the text of a
// /proc/net/tcp or /proc/net/tcp6 table (IPv4 addresses in tcp6 appear IPv4-mapped). Nothing when no
// row matches.
std::optional<uid_t> TcpSocketOwner(std::string_view table, const sockaddr_in& from, const sockaddr_in& to);

// The owner of the connecting socket of `accepted`, a connection accepted on an IPv4 loopback listener.
std::optional<uid_t> LoopbackPeerOwner(int accepted);
