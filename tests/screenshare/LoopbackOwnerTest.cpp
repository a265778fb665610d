// Finding the owner of a loopback TCP socket in the kernel's socket tables.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LoopbackOwner.h"

namespace {

sockaddr_in At(const char* ip, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, ip, &a.sin_addr);
    a.sin_port = htons(uint16_t(port));
    return a;
}

std::string Hex(const sockaddr_in& a) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X:%04X", a.sin_addr.s_addr, ntohs(a.sin_port));
    return text;
}

// One established connection (state 01) as seen from its local end; swapping the first two
// arguments gives the other end's row. uid is text so that a case can put a non-number there.
std::string Row(const std::string& local, const std::string& remote, const char* uid) {
    return "   0: " + local + " " + remote + " 01 00000000:00000000 00:00000000 00000000  " + uid +
           "        0 4242 1 0000000000000000 20 4 30 10 -1\n";
}

}  // namespace

TEST(LoopbackOwner, TheRowOfTheConnectingSocketNamesItsUser) {
    const auto viewer = At("127.0.0.1", 40000), listener = At("127.0.0.1", 5901);
    const std::string header =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
    // The table prints an IPv6 address as four 32-bit words in host order, so the FFFF of an
    // IPv4-mapped address shows as FFFF0000 before the IPv4 word.
    const std::string mapped = "0000000000000000FFFF0000" + Hex(viewer);
    const std::string mappedListener = "0000000000000000FFFF0000" + Hex(listener);
    struct Case {
        const char* what;
        std::string table;
        std::optional<uid_t> owner;
    } cases[] = {
        {"the connecting row, after our accepted end",
         header + Row(Hex(listener), Hex(viewer), "0") + Row(Hex(viewer), Hex(listener), "1000"), 1000},
        {"only our accepted end: the peer is unknown", header + Row(Hex(listener), Hex(viewer), "0"), {}},
        {"another port of the same host", header + Row(Hex(At("127.0.0.1", 40001)), Hex(listener), "0"), {}},
        {"another address", header + Row(Hex(At("127.0.0.2", 40000)), Hex(listener), "0"), {}},
        {"an IPv6 socket connected IPv4-mapped", header + Row(mapped, mappedListener, "65534"), 65534},
        {"a row without a number for the user", header + Row(Hex(viewer), Hex(listener), "x1"), {}},
        {"an empty table", "", {}},
    };
    // The first case lists the listener's row before the viewer's, so matching the wrong end would
    // give user 0 instead of 1000.
    for (const auto& c : cases) EXPECT_EQ(TcpSocketOwner(c.table, viewer, listener), c.owner) << c.what;
}

// The real table: a connection over the loopback is owned by the user running this test.
TEST(LoopbackOwner, ALoopbackConnectionOfOursIsOurs) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto address = At("127.0.0.1", 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    // Port 0 let the kernel choose; the client needs the real port, so it is read back before
    // connecting.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // One thread can connect before accepting, since the kernel completes the handshake for a
    // listening socket.
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(LoopbackPeerOwner(accepted), std::optional<uid_t>(geteuid()));
    ::close(accepted);
    ::close(client);
    ::close(listener);
}
