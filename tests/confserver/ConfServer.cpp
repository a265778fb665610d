/*
 * Carries the engine's traffic over loopback sockets on a single thread. Run polls the listener,
 * the UDP socket, a wake-up eventfd and the clients, hands what arrives to the engine, then
 * flushes and closes. The engine answers through SendFrame, which queues, SendDatagram, which
 * sends directly, and Close, which only sets a mark. lock_ guards the engine and the client map:
 * the thread lets go of it while it sleeps in poll, and calls from the test take it between turns.
 */
#include "ConfServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace confsrv {

namespace {

// Port 0 lets the system choose a free port, which is why the number is read back from the socket.
bool BindLoopback(int fd, uint16_t port, uint16_t* bound, std::string* error) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        *error = std::string("bind: ") + std::strerror(errno);
        return false;
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *bound = ntohs(addr.sin_port);
    return true;
}

// Milliseconds left until due, zero or negative once it has come. The signed difference holds
// across the wrap of the 32-bit clock: due 5 at now 0xFFFFFFFB gives 10. The two times must lie
// less than 2^31 ms apart.
int32_t Until(uint32_t due, uint32_t now) {
    return static_cast<int32_t>(due - now);
}

}  // namespace

ConfServer::ConfServer(ServerOptions options)
    : options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : plat::SteadyClock::Instance()),
      relays_(options_.relayPairTimeoutMs) {}

ConfServer::~ConfServer() {
    Stop();
}

// Gives null with the reason in error if the users text or the start fails. The clock is not owned
// and must outlive the server; null selects the steady clock.
std::unique_ptr<ConfServer> ConfServer::StartWithUsers(const std::string& usersText, EngineOptions engine,
                                                       plat::Clock* clock, std::string* error) {
    ServerOptions options;
    if (!UsersFile::Parse(usersText, &options.users, error)) return nullptr;
    options.engine = engine;
    options.clock = clock;
    auto server = std::make_unique<ConfServer>(std::move(options));
    if (!server->Start(error)) return nullptr;
    return server;
}

// Opens the sockets and starts the thread; a call while running changes nothing. On failure the
// error text is made before Stop, whose close calls could change errno.
bool ConfServer::Start(std::string* error) {
    if (running_) return true;
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    udpFd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (listenFd_ < 0 || udpFd_ < 0 || wakeFd_ < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        Stop();
        return false;
    }
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (!BindLoopback(listenFd_, options_.tcpPort, &tcpPort_, error) ||
        !BindLoopback(udpFd_, options_.udpPort, &udpPort_, error)) {
        Stop();
        return false;
    }
    if (listen(listenFd_, 64) != 0) {
        *error = std::string("listen: ") + std::strerror(errno);
        Stop();
        return false;
    }
    // The engine and running_ must be in place before the thread starts: Run uses the engine
    // without a test and ends at once if running_ is false.
    engine_ = std::make_unique<ConfEngine>(options_.users, options_.engine, static_cast<EngineOutput&>(*this),
                                           clock_);
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    Log("serving TCP on 127.0.0.1:" + std::to_string(tcpPort_) +
        ", UDP on 127.0.0.1:" + std::to_string(udpPort_));
    return true;
}

// The exchange lets a single caller wake and join the thread, so a repeated Stop, as from the
// destructor, finds nothing left to do.
void ConfServer::Stop() {
    if (running_.exchange(false)) {
        Wake();
        thread_.join();
    }
    // Taken after the join: Run needs lock_ to finish its turn, and holding it during the join
    // would leave both waiting.
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& [id, c] : clients_) close(c.fd);
    clients_.clear();
    for (int* fd : {&listenFd_, &udpFd_, &wakeFd_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

// Queues the bytes as they are, without adding a frame header. True means that the connection was
// known; Queue still discards the bytes if it is closing or over its limit.
bool ConfServer::InjectRaw(ConnId conn, Bytes bytes) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!clients_.count(conn)) return false;
        TrafficEvent event;
        event.conn = conn;
        event.user = engine_->UserOfConn(conn);
        event.dir = TrafficEvent::Dir::kToClient;
        event.kind = TrafficEvent::Kind::kRawInjected;
        event.data = bytes;
        Queue(conn, std::move(bytes), std::move(event));
    }
    Wake();
    return true;
}

// Marks the connection; the server thread closes it at the end of its turn without sending what is
// queued.
bool ConfServer::DropConnection(ConnId conn) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = clients_.find(conn);
        if (it == clients_.end()) return false;
        it->second.closeNow = true;
        Log("connection " + std::to_string(conn) + " dropped by the test");
    }
    Wake();
    return true;
}

// Applies to bytes queued from now on. Those already held keep their time, and after a return to 0
// new bytes still wait behind them.
void ConfServer::SetDelay(ConnId conn, uint32_t ms) {
    std::lock_guard<std::mutex> hold(lock_);
    if (auto it = clients_.find(conn); it != clients_.end()) it->second.delayMs = ms;
}

void ConfServer::Wake() {
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

// Waits for the turn in progress, as Run holds lock_ from the return of poll to the end of the
// turn. Bytes still unread in a socket are not covered.
void ConfServer::Settle() const {
    std::lock_guard<std::mutex> hold(lock_);
}

ConnId ConfServer::ConnOfUser(uint32_t user) const {
    std::lock_guard<std::mutex> hold(lock_);
    return engine_ ? engine_->ConnOfUser(user) : 0;
}

uint32_t ConfServer::UserOfConn(ConnId conn) const {
    std::lock_guard<std::mutex> hold(lock_);
    return engine_ ? engine_->UserOfConn(conn) : 0;
}

bool ConfServer::RemoteControlOn(uint32_t user) const {
    std::lock_guard<std::mutex> hold(lock_);
    return engine_ && engine_->RemoteControlOn(user);
}

uint32_t ConfServer::WaitingRoomPolls(uint32_t user) const {
    std::lock_guard<std::mutex> hold(lock_);
    return engine_ ? engine_->WaitingRoomPolls(user) : 0;
}

size_t ConfServer::OpenConnections() const {
    std::lock_guard<std::mutex> hold(lock_);
    return clients_.size();
}

// EngineOutput: called by the engine on the server thread with lock_ held.

void ConfServer::SendFrame(ConnId conn, Bytes frame) {
    TrafficEvent event;
    event.conn = conn;
    event.user = engine_->UserOfConn(conn);
    event.dir = TrafficEvent::Dir::kToClient;
    // The channel stands at offset 4 of the frame header. The traffic record gets the payload
    // alone, so the frame must have at least kFrameHeader bytes.
    event.channel = GetU32(&frame[4]);
    event.data.assign(frame.begin() + wire::kFrameHeader, frame.end());
    Queue(conn, std::move(frame), std::move(event));
}

// The loss is in thousandths: 0 turns it off, 1000 loses all. The same seed repeats the same
// pattern of losses.
void ConfServer::SetDatagramLoss(uint32_t permille, uint32_t seed) {
    std::lock_guard<std::mutex> hold(lock_);
    lossPermille_ = permille;
    lossState_ = seed ? seed : 1;
}

void ConfServer::SendDatagram(const UdpAddress& to, Bytes datagram) {
    if (lossPermille_ > 0) {
        // With seed 1 the first step gives 1103527590, whose upper 16 bits are 16838; the
        // remainder 838 loses this datagram only if lossPermille_ is above 838. A lost datagram is
        // not recorded as traffic.
        lossState_ = lossState_ * 1103515245u + 12345u;
        if ((lossState_ >> 16) % 1000 < lossPermille_) return;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = to.ip;
    addr.sin_port = to.port;
    if (sendto(udpFd_, datagram.data(), datagram.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr),
               sizeof addr) < 0) {
        Log(std::string("sendto: ") + std::strerror(errno));
        return;
    }
    TrafficEvent event;
    event.user = engine_->UserOfAddress(to);
    event.dir = TrafficEvent::Dir::kToClient;
    event.kind = TrafficEvent::Kind::kDatagram;
    event.data = std::move(datagram);
    traffic_.Add(std::move(event));
}

// Sets a mark instead of erasing, because ReadClient goes on using its client after the engine
// returns.
void ConfServer::Close(ConnId conn, const std::string&) {
    if (auto it = clients_.find(conn); it != clients_.end()) it->second.closeNow = true;
}

void ConfServer::FrameIn(ConnId conn, uint32_t channel, const uint8_t* payload, size_t length) {
    TrafficEvent event;
    event.conn = conn;
    event.user = engine_->UserOfConn(conn);
    event.channel = channel;
    event.data.assign(payload, payload + length);
    traffic_.Add(std::move(event));
}

void ConfServer::Log(const std::string& line) {
    if (options_.verbose) std::fprintf(stderr, "confserver: %s\n", line.c_str());
}

// The server thread.

void ConfServer::Queue(ConnId conn, Bytes bytes, TrafficEvent event) {
    auto it = clients_.find(conn);
    if (it == clients_.end()) return;
    Client& c = it->second;
    if (c.closeNow) return;
    // Keeps a client that does not read from growing its queue without end. Exactly maxQueuedBytes
    // still fit; one byte more discards the whole queue and closes the connection.
    if (c.out.size() + c.heldBytes + bytes.size() > options_.maxQueuedBytes) {
        Log("connection " + std::to_string(conn) + " dropped: " + std::to_string(c.out.size() + c.heldBytes) +
            " bytes wait for it");
        c.out.clear();
        c.held.clear();
        c.heldBytes = 0;
        c.closeNow = true;
        return;
    }
    // Bytes go straight to the out queue only if nothing older is held, or they would overtake it.
    // Held bytes are recorded as traffic when they are released.
    if (c.delayMs == 0 && c.held.empty()) {
        c.out.insert(c.out.end(), bytes.begin(), bytes.end());
        traffic_.Add(std::move(event));
    } else {
        c.heldBytes += bytes.size();
        c.held.push_back({clock_.NowMs() + c.delayMs, std::move(bytes), std::move(event)});
    }
}

// Releases due bytes from the front. A block that is not yet due stops the loop even if a later
// one is, which keeps the order of the stream.
void ConfServer::ReleaseHeld() {
    const uint32_t now = clock_.NowMs();
    for (auto& [id, c] : clients_) {
        while (!c.held.empty() && Until(c.held.front().due, now) <= 0) {
            Held& h = c.held.front();
            c.heldBytes -= h.bytes.size();
            c.out.insert(c.out.end(), h.bytes.begin(), h.bytes.end());
            traffic_.Add(std::move(h.event));
            c.held.pop_front();
        }
    }
}

void ConfServer::CloseIdle() {
    if (options_.idleTimeoutMs == 0) return;
    const uint32_t now = clock_.NowMs();
    for (auto& [id, c] : clients_) {
        // The unsigned difference stays right when the clock wraps. Received bytes renew
        // lastHeardMs, sent ones do not.
        if (!c.closeNow && now - c.lastHeardMs >= options_.idleTimeoutMs) {
            Log("connection " + std::to_string(id) + " timed out");
            c.closeNow = true;
        }
    }
}

// Gives the shortest of the waits that apply, or -1, sleep without limit, if none does. With bytes
// due in 120 ms and an idle timeout of 30 s the waits are 50 and 1000, and poll gets 50. The
// caller holds lock_.
int ConfServer::PollTimeout() const {
    constexpr int32_t kCheckMs = 50;  // also how often a moved manual clock is noticed without Wake
    constexpr int32_t kIdleCheckMs = 1000;
    int32_t timeout = engine_->HasDetachedSessions() ? kCheckMs : -1;
    const uint32_t now = clock_.NowMs();
    if (acceptResting_) {
        // Runs on the real clock, so a manual clock that stands still does not prolong the rest.
        // The cast drops the fraction and 1 makes up for it: with 2.7 ms left the wait is 3.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            acceptRestUntil_ - std::chrono::steady_clock::now());
        const int32_t wait = static_cast<int32_t>(std::clamp<int64_t>(left.count() + 1, 0, kCheckMs));
        timeout = timeout < 0 ? wait : std::min(timeout, wait);
    }
    if (options_.idleTimeoutMs != 0 && !clients_.empty()) {
        const int32_t wait = std::min<int32_t>(kIdleCheckMs, static_cast<int32_t>(options_.idleTimeoutMs));
        timeout = timeout < 0 ? wait : std::min(timeout, wait);
    }
    for (const auto& [id, c] : clients_) {
        if (c.held.empty()) continue;
        const int32_t wait = std::max<int32_t>(0, std::min(Until(c.held.front().due, now), kCheckMs));
        timeout = timeout < 0 ? wait : std::min(timeout, wait);
    }
    return timeout;
}

// Each turn builds the poll list under lock_, sleeps without it, then reads, runs the timers,
// flushes and closes under it. A poll error other than EINTR ends the thread.
void ConfServer::Run() {
    std::vector<pollfd> fds;
    std::vector<ConnId> ids;
    while (running_) {
        ++turns_;
        int timeout;
        {
            std::lock_guard<std::mutex> hold(lock_);
            // A listener resting after a failed accept is not polled: its pending connection would
            // wake the loop at once, over and over.
            if (acceptResting_ && std::chrono::steady_clock::now() >= acceptRestUntil_)
                acceptResting_ = false;
            fds.assign({{wakeFd_, POLLIN, 0},
                        {listenFd_, static_cast<short>(acceptResting_ ? 0 : POLLIN), 0},
                        {udpFd_, POLLIN, 0}});
            // The client in ids[i] sits at fds[3 + i], behind the three fixed entries. POLLOUT is
            // asked for only while bytes wait, since a writable socket would wake the loop at
            // once.
            ids.clear();
            for (const auto& [id, c] : clients_) {
                fds.push_back({c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
                ids.push_back(id);
            }
            timeout = PollTimeout();
        }
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        std::lock_guard<std::mutex> hold(lock_);
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] ssize_t n = read(wakeFd_, &count, sizeof count);
        }
        if (fds[1].revents & POLLIN) AcceptAll();
        if (fds[2].revents & POLLIN) ReadUdp();
        for (size_t i = 0; i < ids.size(); ++i) {
            // The mark may have been set while poll slept, or by the engine while it handled an
            // earlier client.
            auto it = clients_.find(ids[i]);
            if (it != clients_.end() && !it->second.closeNow &&
                (fds[3 + i].revents & (POLLIN | POLLHUP | POLLERR))) {
                ReadClient(ids[i], it->second);
            }
        }
        // These steps can release bytes or mark clients, so they come before the flush, which
        // sends released bytes in the same turn.
        ReleaseHeld();
        CloseIdle();
        engine_->Tick();
        for (auto& [id, c] : clients_) {
            if (!c.closeNow) FlushClient(c);
        }
        // Collected first, because CloseClient erases from clients_ and would upset a loop over
        // it.
        std::vector<ConnId> closing;
        for (const auto& [id, c] : clients_) {
            if (c.closeNow) closing.push_back(id);
        }
        for (ConnId id : closing) CloseClient(id);
    }
}

void ConfServer::AcceptAll() {
    for (;;) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd =
            accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Short of descriptors or memory, the listener rests for acceptBackoffMs. Other
            // errors, the usual EAGAIN among them, just end the loop.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                Log(std::string("accept: ") + std::strerror(errno) + "; resting");
                acceptResting_ = true;
                acceptRestUntil_ =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.acceptBackoffMs);
            }
            return;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // A peer that vanished without a close is found by keep-alive probes (after about 90 s).
        int idle = 60, interval = 10, count = 3;
        setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
        // Taken from a counter, as the system reuses descriptor numbers after a close.
        const ConnId id = nextConn_++;
        clients_[id].fd = fd;
        clients_[id].lastHeardMs = clock_.NowMs();
        engine_->OnAccepted(id, peer.sin_addr.s_addr);
        Log("connection " + std::to_string(id) + " accepted");
    }
}

void ConfServer::ReadUdp() {
    uint8_t buffer[wire::kMaxDatagram];
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        // MSG_TRUNC gives the datagram's real length, so that an oversized one is seen as such.
        const ssize_t n = recvfrom(udpFd_, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) return;
        const UdpAddress address{from.sin_addr.s_addr, from.sin_port};
        const size_t kept = std::min(static_cast<size_t>(n), sizeof buffer);
        TrafficEvent event;
        event.user = engine_->UserOfAddress(address);
        event.kind = TrafficEvent::Kind::kDatagram;
        event.data.assign(buffer, buffer + kept);
        traffic_.Add(std::move(event));
        engine_->OnDatagram(address, buffer, static_cast<size_t>(n));  // oversized ones are refused unread
    }
}

// Decides by the first 16 bytes whether a connection goes to the relay hub or to the engine. False
// means that fewer have come and they match so far, so a later turn looks again; a mismatch
// settles it for the engine. The bytes are only peeked at, and whoever takes over reads them from
// the start.
bool ConfServer::SortOutRelay(Client& c) {
    static const uint8_t kRelayStart[16] = {20, 0, 0, 0, 2, 0, 0, 0, 12, 0, 0, 0, 2, 0, 0, 0};
    uint8_t head[16];
    const ssize_t n = recv(c.fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0 && n < 16 && std::memcmp(head, kRelayStart, size_t(n)) == 0) return false;
    c.fresh = false;
    if (n == 16 && ScreenRelayHub::StartsRelayHello(head, 16)) {
        Log("relay connection: handed to the relay hub");
        c.relay = true;
        // Keeps ReadClient from reading and leads to CloseClient, which gives the socket to the
        // hub instead of closing it.
        c.closeNow = true;
    }
    return true;
}

void ConfServer::ReadClient(ConnId conn, Client& c) {
    if (c.fresh && !SortOutRelay(c)) return;
    // A few reads per turn, so that a flooding peer cannot keep the thread from the others.
    constexpr int kReadsPerTurn = 16;
    uint8_t buffer[65536];
    // At most 16 reads of 64 KiB, 1 MiB a turn; the rest makes the next poll return at once.
    // closeNow is tested each time, as OnBytes can lead to Close.
    for (int reads = 0; !c.closeNow && reads < kReadsPerTurn; ++reads) {
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            c.lastHeardMs = clock_.NowMs();
            engine_->OnBytes(conn, buffer, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            Log("connection " + std::to_string(conn) + " closed by the client");
            c.closeNow = true;
        } else if (errno != EINTR) {
            return;
        }
    }
}

void ConfServer::FlushClient(Client& c) {
    while (!c.out.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; a SIGPIPE would by
        // default end the process.
        const ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            // After a partial send the rest stays queued, and Run asks for POLLOUT until it is
            // gone.
            c.out.erase(c.out.begin(), c.out.begin() + n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return;
        } else {
            c.closeNow = true;
            return;
        }
    }
}

void ConfServer::CloseClient(ConnId conn) {
    auto it = clients_.find(conn);
    if (it == clients_.end()) return;
    // The engine hears of it before the peer can see the close, so that a test seeing the end of the
    // connection also sees its consequences.
    const int fd = it->second.fd;
    const bool relay = it->second.relay;
    // Erased before the engine is told, so that a frame it might still send to this connection is
    // dropped by Queue.
    clients_.erase(it);
    engine_->OnClosed(conn);
    if (relay)
        relays_.Adopt(fd);
    else
        close(fd);
}

}  // namespace confsrv
