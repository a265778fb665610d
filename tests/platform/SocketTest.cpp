#include "net/Socket.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// A stream whose writer gives up after 5 ms of a full buffer, so that one send call writes only a part.
struct ShortWritePair {
    int fds[2] = {-1, -1};
    ShortWritePair() {
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        timeval t{0, 5000};
        ::setsockopt(fds[0], SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
        // The reader stops waiting after a second, so a lost tail fails the test instead of hanging it.
        timeval r{1, 0};
        ::setsockopt(fds[1], SOL_SOCKET, SO_RCVTIMEO, &r, sizeof r);
    }
    ~ShortWritePair() {
        if (fds[0] >= 0) ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
    }
};

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
    return v;
}

TEST(Socket, SendAllWritesEveryByteAcrossShortWrites) {
    ShortWritePair pair;
    const auto first = Pattern(1 << 20, 1);
    // The set-up really cuts sends short: a single send leaves most of a megabyte behind.
    const ssize_t once = ::send(pair.fds[0], first.data(), first.size(), MSG_NOSIGNAL);
    ASSERT_GT(once, 0);
    ASSERT_LT(static_cast<size_t>(once), first.size());

    const auto second = Pattern(1 << 20, 2);
    std::vector<uint8_t> got;
    std::thread reader([&] {
        std::vector<uint8_t> chunk(131072);
        while (got.size() < static_cast<size_t>(once) + second.size()) {
            ssize_t n = ::recv(pair.fds[1], chunk.data(), chunk.size(), 0);
            if (n <= 0) break;
            got.insert(got.end(), chunk.begin(), chunk.begin() + n);
            // Slower than the writer's 5 ms patience: its sends come back short.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    EXPECT_EQ(plat::net::SendAll(pair.fds[0], second.data(), second.size()), 0);
    reader.join();
    std::vector<uint8_t> expected(first.begin(), first.begin() + once);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_TRUE(got == expected) << "received " << got.size() << " of " << expected.size() << " bytes";
}

// A peer that has gone is an error code, not a SIGPIPE that would end the process.
TEST(Socket, SendAllToAClosedPeerReturnsAnError) {
    ShortWritePair pair;
    ::close(pair.fds[1]);
    pair.fds[1] = -1;
    const char byte = 'x';
    EXPECT_EQ(plat::net::SendAll(pair.fds[0], &byte, 1), EPIPE);
    const auto big = Pattern(1 << 20, 3);
    EXPECT_EQ(plat::net::SendAll(pair.fds[0], big.data(), big.size()), EPIPE);
}

}  // namespace
