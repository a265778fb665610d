/*
 * Runs one TCP connection with automatic reconnects. Connect connects the socket from Create on
 * the calling thread, then starts the receive thread, which completes the set-up, reads into
 * ReceiveSpace, passes the bytes to OnData and, after a break, closes the socket and tries again.
 * Other threads steer it through stopping_, running_ and dropCode_, and shut the socket down to
 * end a blocking read. lifecycleLock_ serialises Create, Connect, Stop and Close. socketLock_
 * guards fd_; where sendLock_ is needed too, it is taken first, and it keeps the descriptor open
 * during a send.
 */
#include "net/TCPClient.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "msg/MessageLoop.h"
#include "net/Socket.h"

namespace net = plat::net;

namespace {

// Sends every byte of the parts, looping over short writes, interruptions and a full buffer; the parts
// are used up. 0 or an error code.
int SendAllParts(int fd, iovec* parts, int count) {
    while (count > 0) {
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = static_cast<size_t>(count);
        ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (int r = net::WaitWritable(fd, net::kNoTimeout); r != 0) return r;
                continue;
            }
            return errno != 0 ? errno : EIO;
        }
        auto sent = static_cast<size_t>(n);
        // With parts of 10 and 20 bytes and 15 sent, the first part is dropped and 5 remain, so
        // the second goes on at its byte 5 with 15 left. Empty parts are dropped here as well.
        for (; count > 0 && sent >= parts->iov_len; ++parts, --count) sent -= parts->iov_len;
        if (count > 0) {
            parts->iov_base = static_cast<uint8_t*>(parts->iov_base) + sent;
            parts->iov_len -= sent;
        }
    }
    return 0;
}

}  // namespace

int SocketStartup(int, int) {
    return 0;
}
int SocketCleanup() {
    return 0;
}

CTCPClient::CTCPClient(plat::Clock* clock) : clock_(clock ? clock : &plat::SteadyClock::Instance()) {}

// Overrides of a derived class are no longer reached from here, so a derived class whose events
// use its own members has to stop the connection in its own destructor.
CTCPClient::~CTCPClient() {
    Stop();
}

int CTCPClient::OnData(const uint8_t*, int) {
    return 0;
}
int CTCPClient::OnConnected() {
    return 0;
}
int CTCPClient::OnSent(int) {
    return 0;
}
int CTCPClient::OnClosed() {
    return 0;
}
int CTCPClient::OnError(int) {
    return 0;
}
int CTCPClient::OnReconnected() {
    return 0;
}
int CTCPClient::OnReconnecting(int) {
    return 0;
}
bool CTCPClient::WaitForReceiveRoom(uint32_t) {
    return true;
}
void CTCPClient::OnReceiveIdle() {}
uint8_t* CTCPClient::ReceiveSpace(size_t* room) {
    // Allocated on first use, so a class that supplies its own space does not pay for it. The next
    // read overwrites the same bytes, so OnData has to be done with them when it returns.
    if (receiveBuffer_.empty()) receiveBuffer_.resize(kReceiveChunk);
    *room = receiveBuffer_.size();
    return receiveBuffer_.data();
}

bool CTCPClient::HasSocket() const {
    std::lock_guard<std::mutex> g(socketLock_);
    return fd_ >= 0;
}

int CTCPClient::CurrentSocket() const {
    std::lock_guard<std::mutex> g(socketLock_);
    return fd_;
}

void CTCPClient::SetSocket(int fd) {
    std::lock_guard<std::mutex> g(socketLock_);
    fd_ = fd;
    // A Stop that came first has nothing else to wake this socket with.
    if (stopping_) net::ShutdownSocket(fd);
}

void CTCPClient::CloseSocket() {
    // Waits for a send in progress: closing under it would free the descriptor number, and the
    // rest of the data could go to whatever socket gets that number next.
    std::lock_guard<std::mutex> s(sendLock_);
    int fd;
    {
        std::lock_guard<std::mutex> g(socketLock_);
        fd = fd_;
        fd_ = -1;
    }
    net::CloseSocket(fd);
}

int CTCPClient::Create() {
    std::lock_guard<std::mutex> life(lifecycleLock_);
    if (HasSocket()) return kTcpSocketExists;
    if (threadActive_) return kTcpThreadRunning;
    // A receive thread that ended by itself still has to be joined before it can be started again;
    // from one of its own events that is impossible.
    if (!receiveThread_.IsCurrent()) plat::ui::JoinWithMessages(receiveThread_);
    stopping_ = false;
    dropCode_ = 0;
    // A stop during a reconnect can leave this raised, which would make every send on the new
    // socket fail.
    reconnecting_ = 0;
    // Create turns the proxy off, so SetProxy has to be called between Create and Connect.
    proxy_.use = false;
    targetAddress_ = 0;
    targetPort_ = 0;
    int fd = net::NewTcpSocket();
    if (fd < 0) return errno;
    SetSocket(fd);
    return 0;
}

int CTCPClient::Bind(uint32_t addressNet, uint16_t portNet) {
    int fd = CurrentSocket();
    if (fd < 0) return kTcpNoSocket;
    return net::BindIPv4(fd, addressNet, portNet);
}

void CTCPClient::SetProxy(bool use, const char* host, uint16_t port, const char* user, const char* password) {
    proxy_.Set(use, host, port, user, password);
}

int CTCPClient::ConnectSocket(int fd) {
    if (proxy_.use) return socks5::ConnectToProxy(fd, proxy_, kConnectWaitMs, nullptr);
    return net::ConnectIPv4(fd, targetAddress_, targetPort_, kConnectWaitMs);
}

// With a proxy, ConnectSocket has only reached the proxy; the target is named here. Connect leaves
// this to the receive thread, so its caller does not wait for the proxy's answers.
int CTCPClient::SetUpConnection(int fd) {
    if (int r = net::WaitWritable(fd, kConnectWaitMs); r != 0) return r;
    if (!proxy_.use) return 0;
    socks5::SocketChannel channel(fd);
    return socks5::Negotiate(channel, proxy_, socks5::kCommandConnect, targetAddress_, targetPort_, nullptr);
}

int CTCPClient::Connect(uint32_t addressNet, uint16_t portNet) {
    std::lock_guard<std::mutex> life(lifecycleLock_);
    int fd = CurrentSocket();
    if (fd < 0) return kTcpNoSocket;
    if (threadActive_) return kTcpThreadRunning;
    if (!receiveThread_.IsCurrent()) plat::ui::JoinWithMessages(receiveThread_);
    targetAddress_ = addressNet;
    targetPort_ = portNet;
    if (int r = ConnectSocket(fd); r != 0) return r;
    // Both flags go up before the thread starts, since its read loop ends as soon as it finds
    // running_ down.
    running_ = true;
    threadActive_ = true;
    if (!receiveThread_.Start("tcp-recv", plat::ThreadPriority::Normal, [this] { ReceiveThread(); })) {
        // Only from an event of the old receive thread, which cannot wait for itself.
        running_ = false;
        threadActive_ = false;
        return kTcpThreadRunning;
    }
    return 0;
}

int CTCPClient::Send(const void* data, int length) {
    if (reconnecting_.load() > 1) return kTcpReconnecting;
    if (length < 0) return EINVAL;
    const iovec part{const_cast<void*>(data), static_cast<size_t>(length)};
    return SendParts(&part, 1);
}

int CTCPClient::SendParts(const iovec* parts, int count) {
    // At 1 the new connection is already up, so OnReconnected may send; 2 means attempts are still
    // being made.
    if (reconnecting_.load() > 1) return kTcpReconnecting;
    if (count < 0 || count > kMaxSendParts) return EINVAL;
    // Sending uses up the parts, while the caller's are const and their full lengths are needed
    // for OnSent.
    std::array<iovec, kMaxSendParts> left;
    std::copy(parts, parts + count, left.begin());
    {
        std::lock_guard<std::mutex> s(sendLock_);
        int fd = CurrentSocket();
        if (fd < 0) return kTcpNoSocket;
        if (int r = SendAllParts(fd, left.data(), count); r != 0) return r;
    }
    // Called after sendLock_ is released, so a slow OnSent does not hold up other senders.
    for (int i = 0; i < count; ++i) OnSent(static_cast<int>(parts[i].iov_len));
    return 0;
}

void CTCPClient::DropConnection(int code) {
    std::lock_guard<std::mutex> g(socketLock_);
    // Between a break and the next established connection there is nothing to drop: the socket then is a
    // reconnect attempt, which what the caller saw on the broken connection must not cost.
    if (fd_ < 0 || !running_) return;
    // Stored before the shutdown, so that the receive thread finds the code when its read ends.
    dropCode_ = code;
    net::ShutdownSocket(fd_);
}

// The caller holds lifecycleLock_. Returns whether there was a socket or an active thread to stop.
bool CTCPClient::Shutdown() {
    bool hadSomething;
    {
        std::lock_guard<std::mutex> g(socketLock_);
        hadSomething = fd_ >= 0 || threadActive_;
        stopping_ = true;
        running_ = false;
        // Done without sendLock_, which a sender may hold while it waits for a full buffer to
        // drain; the shutdown is what ends that wait, and CloseSocket can then get the lock.
        net::ShutdownSocket(fd_);
    }
    if (receiveThread_.IsCurrent()) {
        // Called from one of our own events: the receive thread sees stopping_ and ends by itself.
        return hadSomething;
    }
    // The thread may be sending to this one from an event (a UI thread that stops the connection).
    plat::ui::JoinWithMessages(receiveThread_);
    CloseSocket();
    reconnecting_ = 0;
    stopping_ = false;
    return hadSomething;
}

int CTCPClient::Stop() {
    std::lock_guard<std::mutex> life(lifecycleLock_);
    return Shutdown() ? 0 : kTcpNoSocket;
}

int CTCPClient::UnacknowledgedBytes() const {
    const int fd = CurrentSocket();
    return fd < 0 ? 0 : net::UnacknowledgedBytes(fd);
}

int CTCPClient::Close() {
    {
        std::lock_guard<std::mutex> life(lifecycleLock_);
        if (!Shutdown()) return kTcpNoSocket;
    }
    // lifecycleLock_ is released by now, so the handler does not keep other threads out of Create
    // or Stop.
    OnClosed();
    return 0;
}

// Ends the receive thread without events. The socket goes first: once threadActive_ is down,
// Create may make a new one, which this thread must not close.
void CTCPClient::EndQuietly() {
    CloseSocket();
    running_ = false;
    threadActive_ = false;
}

bool CTCPClient::Pause(uint32_t ms) {
    const uint32_t start = clock_->NowMs();
    for (;;) {
        if (stopping_) return false;
        // The unsigned difference stays right when the millisecond counter wraps. A pause of 120
        // ms sleeps 50, 50 and 20, looking at stopping_ in between.
        uint32_t elapsed = clock_->NowMs() - start;
        if (elapsed >= ms) return true;
        clock_->SleepMs(std::min<uint32_t>(ms - elapsed, 50));
    }
}

void CTCPClient::ReceiveThread() {
    // Set-up of the connection that Connect started.
    if (int r = SetUpConnection(CurrentSocket()); r != 0) {
        if (stopping_) return EndQuietly();
        OnError(r);
        CloseSocket();
        running_ = false;
        threadActive_ = false;
        OnClosed();
        return;
    }
    if (reconnecting_.load() < 1) OnConnected();

    for (;;) {
        int error = 0;
        while (running_) {
            // A drop code ends the wait, so a full buffer cannot hold up a dropped connection.
            while (running_ && dropCode_ == 0 && !WaitForReceiveRoom(kRoomPollMs)) {
            }
            if (!running_) break;
            size_t room = 0;
            uint8_t* into = ReceiveSpace(&room);
            if (room == 0) {
                // Still no room: a dropped connection ends here (its code is reported below); else the
                // question is asked again shortly.
                if (dropCode_ != 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            size_t got = 0;
            error = ReceiveNowOrWait(CurrentSocket(), into, std::min<size_t>(room, kReceiveChunk), &got);
            // No bytes and no error means the peer closed in an orderly way; that is reported as
            // OnError(0), unless a drop code takes its place.
            if (error != 0 || got == 0) break;
            OnData(into, static_cast<int>(got));
        }
        OnReceiveIdle();
        if (stopping_) return EndQuietly();
        // The drop code replaces the read's own result, and taking it out lets the next connection
        // start without one.
        if (int dropped = dropCode_.exchange(0); dropped != 0) error = dropped;
        OnError(error);
        CloseSocket();
        running_ = false;
        if (!Reconnect()) break;
    }
    if (stopping_) return EndQuietly();
    threadActive_ = false;
}

int CTCPClient::ReceiveNowOrWait(int fd, uint8_t* into, size_t length, size_t* got) {
    for (;;) {
        const ssize_t n = ::recv(fd, into, length, MSG_DONTWAIT);
        if (n >= 0) {
            *got = static_cast<size_t>(n);
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        break;
    }
    // Nothing is pending, so the next call may block for long; bytes already passed to OnData have
    // to be announced before that.
    OnReceiveIdle();
    return net::ReceiveSome(fd, into, length, net::kNoTimeout, got);
}

bool CTCPClient::Reconnect() {
    // The count is 2 during the attempts, 1 while the events of the new connection run and 0
    // afterwards.
    reconnecting_ += 2;
    // Read once, so a change made during the attempts counts from the next break. With 0 the
    // connection is reported closed at once.
    const int attempts = retryCount_.load();
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (!Pause(kRetryDelayMs)) return false;
        OnReconnecting(attempt);
        int fd = net::NewTcpSocket();
        if (fd < 0) continue;
        // Made known before connecting, so that a Stop can shut the socket down and cut the
        // attempt short.
        SetSocket(fd);
        // Any local address and port: what Bind was given applies to the first connection only.
        int r = net::BindIPv4(fd, 0, 0);
        if (r == 0) r = ConnectSocket(fd);
        // The proxy set-up is part of the attempt: a proxy that refuses means try again.
        if (r == 0) r = SetUpConnection(fd);
        // The socket and the raised count are left as they are: EndQuietly closes the one, and
        // Shutdown or the next Create resets the other.
        if (stopping_) return false;
        if (r != 0) {
            CloseSocket();
            continue;
        }
        --reconnecting_;
        running_ = true;
        OnReconnecting(0);
        OnReconnected();
        // The new connection is established: sends work normally again.
        --reconnecting_;
        return true;
    }
    // Back to 0, so that sends now report the missing socket instead of a reconnect in progress.
    reconnecting_ -= 2;
    if (stopping_) return false;
    // Lowered before OnClosed, so that a Create from the handler is not refused.
    threadActive_ = false;
    OnClosed();
    return false;
}
