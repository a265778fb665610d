#include "LoopbackOwner.h"

#include <sys/socket.h>

#include <array>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The kernel prints each 32-bit word of an address as the hexadecimal of its value in memory, and the
// port in host order: "0100007F:170C" is 127.0.0.1 port 5900 on a little-endian machine.
bool ParseHex(std::string_view text, uint32_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return ec == std::errc() && end == text.data() + text.size();
}

bool SameEndpoint(std::string_view field, const sockaddr_in& address) {
    const size_t colon = field.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view host = field.substr(0, colon);
    uint32_t port = 0;
    if (!ParseHex(field.substr(colon + 1), port) || port != ntohs(address.sin_port)) return false;
    // The words of the address as they lie in memory: IPv4, or IPv6 with ::ffff:a.b.c.d for IPv4.
    std::array<uint32_t, 4> want{};
    size_t words = 1;
    if (host.size() == 8) {
        want[0] = address.sin_addr.s_addr;
    } else if (host.size() == 32) {
        const uint8_t mapped[4] = {0, 0, 0xFF, 0xFF};
        std::memcpy(&want[2], mapped, 4);
        want[3] = address.sin_addr.s_addr;
        words = 4;
    } else {
        return false;
    }
    for (size_t i = 0; i < words; ++i) {
        uint32_t word = 0;
        if (!ParseHex(host.substr(i * 8, 8), word) || word != want[i]) return false;
    }
    return true;
}

std::string ReadAll(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::optional<uid_t> TcpSocketOwner(std::string_view table, const sockaddr_in& from, const sockaddr_in& to) {
    // Columns: sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
    std::istringstream rows{std::string(table)};
    std::string row;
    while (std::getline(rows, row)) {
        std::istringstream cols(row);
        std::string slot, local, remote, state, queues, timer, retransmits, uid;
        if (!(cols >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
        if (!SameEndpoint(local, from) || !SameEndpoint(remote, to)) continue;
        uint32_t owner = 0;
        const auto [end, ec] = std::from_chars(uid.data(), uid.data() + uid.size(), owner, 10);
        if (ec == std::errc() && end == uid.data() + uid.size()) return uid_t(owner);
    }
    return std::nullopt;
}

std::optional<uid_t> LoopbackPeerOwner(int accepted) {
    sockaddr_in ours{}, theirs{};
    socklen_t ourLength = sizeof ours, theirLength = sizeof theirs;
    if (getsockname(accepted, reinterpret_cast<sockaddr*>(&ours), &ourLength) != 0 ||
        getpeername(accepted, reinterpret_cast<sockaddr*>(&theirs), &theirLength) != 0 ||
        ours.sin_family != AF_INET || theirs.sin_family != AF_INET)
        return std::nullopt;
    // The connecting socket is the row whose own address is our peer's and whose peer is us.
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"})
        if (const auto owner = TcpSocketOwner(ReadAll(path), theirs, ours)) return owner;
    return std::nullopt;
}
