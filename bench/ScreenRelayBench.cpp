// What the conference server's desktop-share relay adds: a 64-byte round trip and a one-way stream of
// 1 MiB, through the relay (two relay ends paired by the test conference server) and, as the baseline
// in the same run, over a direct loopback connection.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "ConfServer.h"
#include "ScreenRelay.h"
#include "UsersFile.h"

namespace {

// Times small round trips and a bulk transfer over a pair of connected sockets. MakeEnds hides
// whether the pair is joined directly or through the conference server, so both cases run the same
// timing code. Nagle's delay is turned off on the sockets made here, as it could hold back small
// messages. Helper threads use the descriptors owned by Ends and must be joined before it is
// destroyed.
int ConnectLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// One call may move fewer bytes than asked, so this loops until all n are through. It returns
// false on an error or when the peer has closed. MSG_NOSIGNAL turns a write to a broken connection
// into an error instead of a SIGPIPE that would end the process.
bool Exactly(int fd, uint8_t* p, size_t n, bool write) {
    while (n > 0) {
        const ssize_t k = write ? send(fd, p, n, MSG_NOSIGNAL) : recv(fd, p, n, 0);
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

// Two connected ends: directly, or through the test conference server's relay.
struct Ends {
    // The destructor body closes both sockets before members are destroyed, so the clients are
    // gone when the server goes down.
    std::unique_ptr<confsrv::ConfServer> conference;
    int a = -1, b = -1;
    ~Ends() {
        if (a >= 0) close(a);
        if (b >= 0) close(b);
    }
};

std::unique_ptr<Ends> MakeEnds(bool relayed) {
    auto ends = std::make_unique<Ends>();
    if (!relayed) {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The port is still zero here, so the kernel picks a free one and getsockname reads it
        // back.
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener, 1);
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        // The kernel completes the handshake into the listen backlog, so connecting before
        // accepting does not block this single thread.
        ends->a = ConnectLoopback(ntohs(a.sin_port));
        ends->b = accept(listener, nullptr, nullptr);
        int one = 1;
        setsockopt(ends->b, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        close(listener);
        return ends;
    }
    confsrv::ServerOptions options;
    std::string error;
    confsrv::UsersFile::Parse("1:ada:pw\n2:ben:pw\n", &options.users, &error);
    ends->conference = std::make_unique<confsrv::ConfServer>(std::move(options));
    if (!ends->conference->Start(&error)) return nullptr;
    const int port = ends->conference->TcpPort();
    ends->a = ConnectLoopback(port);
    ends->b = ConnectLoopback(port);
    auto ra = screenrelay::RelayRecords(1, 2), rb = screenrelay::RelayRecords(2, 1);
    uint8_t answer[4];
    // Both four-byte answers are taken off the sockets here; left unread, they would be mistaken
    // for the start of the measured data.
    if (!Exactly(ends->a, ra.data(), ra.size(), true) || !Exactly(ends->b, rb.data(), rb.size(), true) ||
        !Exactly(ends->a, answer, 4, false) || !Exactly(ends->b, answer, 4, false))
        return nullptr;
    return ends;
}

void RoundTrip(benchmark::State& state) {
    auto ends = MakeEnds(state.range(0) != 0);
    if (!ends) return state.SkipWithError("no connection");
    std::thread echo([fd = ends->b] {
        uint8_t m[64];
        while (Exactly(fd, m, sizeof m, false) && Exactly(fd, m, sizeof m, true)) {
        }
    });
    uint8_t m[64] = {};
    for (auto _ : state)
        if (!Exactly(ends->a, m, sizeof m, true) || !Exactly(ends->a, m, sizeof m, false)) break;
    // The echo thread is normally blocked in a read at this point. Shutting the connection down
    // ends that read, and joining first would wait forever.
    shutdown(ends->a, SHUT_RDWR);
    echo.join();
    state.SetLabel(state.range(0) ? "relay" : "direct");
}

void Stream(benchmark::State& state) {
    auto ends = MakeEnds(state.range(0) != 0);
    if (!ends) return state.SkipWithError("no connection");
    constexpr size_t kBytes = 1 << 20;
    std::vector<uint8_t> out(kBytes, 0x5A), in(kBytes);
    for (auto _ : state) {
        // The reader runs alongside because 1 MiB may not fit the socket buffers and the sender
        // would block. Joining it ends the iteration when the last byte has arrived; starting the
        // thread is part of the time.
        std::thread reader([&] { Exactly(ends->b, in.data(), in.size(), false); });
        Exactly(ends->a, out.data(), out.size(), true);
        reader.join();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    state.SetLabel(state.range(0) ? "relay" : "direct");
}

}  // namespace

// Much of the work happens in other threads or as waiting, which this thread's CPU time would
// miss, so wall time is used.
BENCHMARK(RoundTrip)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(Stream)->Arg(0)->Arg(1)->UseRealTime();
