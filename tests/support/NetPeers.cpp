/*
 * Provides the loopback ends of network tests over POSIX sockets: scripted TCP connections, UDP
 * datagrams and spawned proxy daemons. ScriptedServer accepts on its own thread and passes each
 * connection as a Conn to the handler, while the test steers that loop through atomic members.
 * Daemon takes a free port, spawns the program and probes the port until it accepts. TCP ports are
 * passed in host order, whereas UdpPeer takes and gives network order.
 */
#include "support/NetPeers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "sys/Process.h"

namespace testnet {

uint32_t Loopback() {
    return htonl(INADDR_LOOPBACK);
}
uint16_t Net(uint16_t hostPort) {
    return htons(hostPort);
}

namespace {

// Port 0 lets the kernel pick a free port, which PortOf reads back afterwards.
int ListenOn(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets Listen bind the same port again while old connections from it are still in TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Loopback();
    sa.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

uint16_t PortOf(int fd) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

bool PortAccepts(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Loopback();
    sa.sin_port = htons(port);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

// Makes up to 200 probes 10 ms apart, so about 2 seconds of pauses. Each successful probe is a
// real connection that the daemon sees open and close at once.
bool WaitForPort(uint16_t port, pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        if (PortAccepts(port)) return true;
        if (plat::WaitProcess(pid, 0)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

// The port is released again before it is returned, so another process can take it first;
// Daemon::Start asks for a new one on each attempt.
uint16_t FreeTcpPort() {
    int fd = ListenOn(0);
    uint16_t port = PortOf(fd);
    ::close(fd);
    return port;
}

Conn::~Conn() {
    Close();
}

void Conn::Close() {
    if (fd_ >= 0) ::close(fd_);
    // Keeps a second Close, or the destructor, from closing a descriptor number that has since
    // been reused.
    fd_ = -1;
}

Bytes Conn::Read(size_t n, int timeoutMs) {
    Bytes out;
    // One deadline covers the whole read: with 5000 ms and a first chunk after 3000 ms, the next
    // poll waits at most 2000 ms.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < n && fd_ >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        uint8_t buf[65536];
        // The cap leaves bytes beyond n in the socket for the next Read. For n = 70000, a full
        // first chunk of 65536 leaves at most 4464 for the second.
        ssize_t got = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got <= 0) break;
        out.insert(out.end(), buf, buf + got);
    }
    return out;
}

Bytes Conn::ReadUntilClosed(int timeoutMs) {
    return Read(SIZE_MAX, timeoutMs);
}

bool Conn::Write(const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the data, so the loop resumes at done. MSG_NOSIGNAL turns a
        // closed peer into a false result instead of a SIGPIPE that ends the test.
        ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

ScriptedServer::ScriptedServer(Handler handler, uint16_t port) : handler_(std::move(handler)) {
    listenFd_ = ListenOn(port);
    // Read back before the thread starts, so handlers see the real port and Listen can bind it
    // again.
    port_ = PortOf(listenFd_);
    thread_ = std::thread([this] { Loop(); });
}

ScriptedServer::~ScriptedServer() {
    stop_ = true;
    // A handler inside HoldUntilReleased would otherwise never return, and the join below would
    // hang.
    released_ = true;
    StopListening();
    thread_.join();
}

void ScriptedServer::StopListening() {
    // The exchange gives the descriptor to one caller only, so repeated calls close it once, and
    // Loop idles on -1 until Listen.
    int fd = listenFd_.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

void ScriptedServer::Listen() {
    if (listenFd_ < 0) listenFd_ = ListenOn(port_);
}

void ScriptedServer::Release() {
    released_ = true;
}

void ScriptedServer::HoldUntilReleased() const {
    while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void ScriptedServer::Loop() {
    while (!stop_) {
        int lfd = listenFd_;
        if (lfd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        pollfd p{lfd, POLLIN, 0};
        // The short wait lets the loop notice stop_ or a changed listenFd_ within about 20 ms.
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++accepted_;
        Conn c(fd);
        // Runs to its end before the next accept, so further clients wait in the backlog; c closes
        // the connection afterwards.
        handler_(c, *this);
    }
}

UdpPeer::UdpPeer() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so bind gets one from the kernel.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Loopback();
    ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

UdpPeer::~UdpPeer() {
    ::close(fd_);
}

uint16_t UdpPeer::Port() const {
    // PortOf gives host order; swapping it back lets the result go straight into SendTo's portNet.
    return htons(PortOf(fd_));
}

bool UdpPeer::SendTo(const Bytes& data, uint32_t addressNet, uint16_t portNet) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addressNet;
    sa.sin_port = portNet;
    return ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa) ==
           static_cast<ssize_t>(data.size());
}

Bytes UdpPeer::Receive(int timeoutMs, uint32_t* from, uint16_t* fromPort) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return {};
    // Larger than any IPv4 UDP payload, so no datagram is cut off.
    uint8_t buf[65536];
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n < 0) return {};
    if (from) *from = sa.sin_addr.s_addr;
    if (fromPort) *fromPort = sa.sin_port;
    return Bytes(buf, buf + n);
}

Daemon::~Daemon() {
    if (pid_ > 0) plat::EndProcess(pid_, 2000);
}

Daemon::Daemon(Daemon&& other) noexcept
    : pid_(other.pid_), port_(other.port_), error_(std::move(other.error_)) {
    // Keeps the moved-from object's destructor from ending the process that this one now owns.
    other.pid_ = -1;
}

Daemon Daemon::Start(const std::string& name, const std::function<std::vector<std::string>(uint16_t)>& argv) {
    Daemon d;
    for (int attempt = 0; attempt < 5 && d.pid_ <= 0; ++attempt) {
        d.port_ = FreeTcpPort();
        auto r = plat::SpawnProcess(argv(d.port_));
        // A failed spawn ends the attempts at once; only a daemon that does not listen gets
        // another port.
        if (!r.ok()) {
            d.error_ = name + " did not start";
            return d;
        }
        if (WaitForPort(d.port_, r.pid)) {
            d.pid_ = r.pid;
        } else {
            plat::EndProcess(r.pid, 500);
            d.error_ = name + " did not listen";
        }
    }
    return d;
}

Daemon Daemon::Microsocks(const std::string& user, const std::string& password) {
    return Start("microsocks", [&](uint16_t port) {
        std::vector<std::string> argv{"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port)};
        if (!user.empty()) argv.insert(argv.end(), {"-u", user, "-P", password});
        return argv;
    });
}

Daemon Daemon::Danted(const std::string& dir) {
    return Start("danted (log in " + dir + "/danted.log)", [&](uint16_t port) {
        const std::string conf = dir + "/danted.conf";
        // f is flushed and closed when the lambda returns, before SpawnProcess runs, so danted
        // finds a complete file with this attempt's port.
        std::ofstream f(conf);
        f << "logoutput: " << dir << "/danted.log\n"
          << "internal: 127.0.0.1 port = " << port << "\n"
          << "external: 127.0.0.1\n"
          << "socksmethod: none\nclientmethod: none\n"
          << "user.privileged: root\nuser.unprivileged: nobody\n"
          << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
          << "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 command: connect udpassociate udpreply }\n";
        return std::vector<std::string>{"danted", "-f", conf, "-N", "1", "-p", dir + "/danted.pid"};
    });
}

Bytes Frame(uint32_t channel, const Bytes& payload) {
    // The length word counts the two words after it and the payload, but not itself. Channel 1
    // with 3 bytes gives the little-endian words 11, 1, 3 and 15 bytes in all.
    const uint32_t n = 8 + static_cast<uint32_t>(payload.size());
    Bytes out;
    for (uint32_t word : {n, channel, static_cast<uint32_t>(payload.size())})
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

}  // namespace testnet
