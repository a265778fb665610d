/*
 * Carries datagrams between one UDP socket and the code above it, directly or wrapped in SOCKS5
 * headers for a proxy's relay. The receive thread filters datagrams through Accept and queues
 * them; the delivery thread takes them out and runs the callbacks, so a slow callback does not
 * hold up reading. Sends run on the caller's thread. Close ends the threads in pipeline order,
 * receiver first, while fdLock_ keeps the descriptors open during sends and the proxy negotiation.
 */
#include "net/UDPSocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "msg/MessageLoop.h"
#include "net/Socket.h"

namespace net = plat::net;

namespace {

// Lies just above the 48 bits of port and address, so a word of 0 means "nothing set" and differs
// from a stored address 0 with port 0.
constexpr uint64_t kPresent = uint64_t{1} << 48;
// How long a receive waits before it looks at the stop flag again.
constexpr int kReceivePollMs = 200;

// Address 0x0100007F with port 0x5000 packs to 0x150000100007F. PortOf shifts that to 0x15000, and
// its cast to 16 bits drops the presence bit, leaving 0x5000.
uint64_t Pack(uint32_t addressNet, uint16_t portNet) {
    return kPresent | uint64_t{portNet} << 32 | addressNet;
}
uint32_t AddressOf(uint64_t packed) {
    return static_cast<uint32_t>(packed);
}
uint16_t PortOf(uint64_t packed) {
    return static_cast<uint16_t>(packed >> 32);
}

}  // namespace

CUDPSocket::CUDPSocket(uint16_t portNet) {
    int fd = net::NewUdpSocket();
    if (fd < 0) return;
    if (net::BindIPv4(fd, 0, portNet) != 0) {
        net::CloseSocket(fd);
        return;
    }
    fd_ = fd;
}

void CUDPSocket::Start() {
    if (fd_ < 0) return;
    // closeLock_ orders this against Close: either both threads are started before Close joins
    // them, or closed_ is seen and they are not started at all.
    std::call_once(started_, [this] {
        std::lock_guard<std::mutex> g(closeLock_);
        if (closed_) return;
        receiveThread_.Start("udp-recv", plat::ThreadPriority::Normal, [this] { ReceiveThread(); });
        deliveryThread_.Start("udp-deliver", plat::ThreadPriority::Normal, [this] { DeliveryThread(); });
    });
}

CUDPSocket::~CUDPSocket() {
    Close();
}

// The order matters. stop_ is set before the join so that the receive thread leaves its loop; with
// it gone nothing more enters the queue, and the delivery thread can drain it and end. The
// descriptors go last, under the exclusive lock. A second caller waits on closeLock_ and then
// finds closed_ set.
void CUDPSocket::Close() {
    std::lock_guard<std::mutex> g(closeLock_);
    if (closed_) return;
    closed_ = true;
    stop_ = true;
    net::ShutdownSocket(fd_);
    receiveThread_.Join();
    {
        // stop_ changed outside queueLock_, so the lock is taken before notifying: otherwise the
        // delivery thread could test its condition, miss the notification and then sleep on.
        std::lock_guard<std::mutex> q(queueLock_);
        queued_.notify_all();
    }
    // OnReceive and the subscribers may send to the closing (UI) thread while the queue drains.
    plat::ui::JoinWithMessages(deliveryThread_);
    std::unique_lock<std::shared_mutex> fds(fdLock_);
    fdClosed_ = true;
    net::CloseSocket(fd_);
    net::ShutdownSocket(controlFd_);
    net::CloseSocket(controlFd_);
}

bool CUDPSocket::IsOpen() const {
    std::shared_lock<std::shared_mutex> fds(fdLock_);
    return fd_ >= 0 && !fdClosed_;
}

int CUDPSocket::OnReceive(const uint8_t*, int, uint32_t, uint16_t) {
    return 0;
}

uint16_t CUDPSocket::LocalPort() const {
    uint32_t address = 0;
    uint16_t port = 0;
    std::shared_lock<std::shared_mutex> fds(fdLock_);
    if (fd_ < 0 || fdClosed_ || net::LocalAddress(fd_, &address, &port) != 0) return 0;
    return port;
}

bool CUDPSocket::HasRelay() const {
    return relay_.load() & kPresent;
}
uint32_t CUDPSocket::RelayAddress() const {
    return AddressOf(relay_.load());
}
uint16_t CUDPSocket::RelayPort() const {
    return PortOf(relay_.load());
}
void CUDPSocket::SetRelay(uint32_t addressNet, uint16_t portNet) {
    relay_ = Pack(addressNet, portNet);
}

// Address 0 clears the filter whatever the port. The pair is stored as one word, so Accept cannot
// combine a new address with an old port. Datagrams already queued are not checked again.
void CUDPSocket::RestrictSenders(uint32_t addressNet, uint16_t portNet) {
    accepted_ = addressNet == 0 ? 0 : Pack(addressNet, portNet);
}

int CUDPSocket::SendTo(const void* data, int length, uint32_t addressNet, uint16_t portNet) {
    Start();
    std::shared_lock<std::shared_mutex> fds(fdLock_);
    if (fd_ < 0 || fdClosed_ || length < 0 || length > kMaxDatagram) return -1;
    if (mode_ == kModeDirect)
        return net::SendDatagram(fd_, data, static_cast<size_t>(length), addressNet, portNet);
    uint64_t relay = relay_.load();
    if (!(relay & kPresent)) return -1;
    uint8_t packet[socks5::kUdpHeaderIPv4 + kMaxDatagram];
    socks5::WriteUdpHeader(packet, addressNet, portNet);
    std::memcpy(packet + socks5::kUdpHeaderIPv4, data, static_cast<size_t>(length));
    return net::SendDatagram(fd_, packet, socks5::kUdpHeaderIPv4 + static_cast<size_t>(length),
                             AddressOf(relay), PortOf(relay));
}

int CUDPSocket::SetProxy(bool use, const char* host, uint16_t port, const char* user, const char* password) {
    Start();
    std::lock_guard<std::mutex> g(proxyLock_);
    proxy_.Set(use, host, port, user, password);
    mode_ = use ? kModeRelay : kModeDirect;
    if (!use) return 0;
    // An existing association is not renegotiated; new settings are only stored. Direct mode
    // leaves it open too, so a return to relay mode can use it at once.
    if (controlFd_ >= 0) return kRelayKept;
    // Held through the negotiation: a Close meanwhile waits for it, then releases the control socket too.
    std::shared_lock<std::shared_mutex> fds(fdLock_);
    if (fd_ < 0 || fdClosed_) return EBADF;

    int control = net::NewTcpSocket();
    if (control < 0) return errno;
    uint32_t proxyAddress = 0;
    uint32_t localAddress = 0;
    uint16_t localPort = 0;
    socks5::BoundAddress bound;
    int r = net::BindIPv4(control, 0, 0);
    if (r == 0) r = socks5::ConnectToProxy(control, proxy_, socks5::kWaitMs, &proxyAddress);
    if (r == 0) r = net::LocalAddress(fd_, &localAddress, &localPort);
    if (r == 0) {
        socks5::SocketChannel channel(control);
        r = socks5::Negotiate(channel, proxy_, socks5::kCommandUdpAssociate, localAddress, localPort, &bound);
    }
    // The datagrams carry IPv4 headers only: a relay elsewhere cannot be used.
    if (r == 0 && bound.addressType != socks5::kAddressIPv4) r = EAFNOSUPPORT;
    // controlFd_ is still -1 here, so a later call tries again; until one succeeds, relay mode has
    // no relay and SendTo returns -1.
    if (r != 0) {
        net::CloseSocket(control);
        return r;
    }
    controlFd_ = control;
    // A relay that answers "any address" is reached at the proxy's own address.
    SetRelay(bound.addressNet != 0 ? bound.addressNet : proxyAddress, bound.portNet);
    return 0;
}

int CUDPSocket::Subscribe(Handler handler) {
    int id;
    {
        std::lock_guard<std::mutex> g(subscriberLock_);
        id = nextId_++;
        subscribers_.insert(subscribers_.begin(), {id, std::move(handler)});
    }
    // Comes after the insertion so that datagrams already waiting in the socket find this handler
    // registered.
    Start();
    return id;
}

// Waits for a walk in progress, as DeliveryThread holds the same lock while it calls the handlers;
// after the return this handler is not called again. A handler must not call this itself: the
// mutex is not recursive.
void CUDPSocket::Unsubscribe(int id) {
    std::lock_guard<std::mutex> g(subscriberLock_);
    std::erase_if(subscribers_, [id](const auto& s) { return s.first == id; });
}

bool CUDPSocket::Accept(const uint8_t* data, int length, uint32_t fromNet, uint16_t fromPortNet,
                        Datagram* out) const {
    const uint64_t accepted = accepted_.load();
    auto allowed = [accepted](uint32_t address, uint16_t port) {
        if (!(accepted & kPresent)) return true;
        return address == AddressOf(accepted) && (PortOf(accepted) == 0 || port == PortOf(accepted));
    };
    if (mode_ == kModeDirect) {
        if (!allowed(fromNet, fromPortNet)) return false;
        out->addressNet = fromNet;
        out->portNet = fromPortNet;
        out->data.assign(data, data + length);
        return true;
    }
    // With a filter set, relay mode checks twice: here the datagram's real sender must be the
    // relay, below the sender named in its header must match the filter.
    if (accepted & kPresent) {
        const uint64_t relay = relay_.load();
        if (!(relay & kPresent) || fromNet != AddressOf(relay) || fromPortNet != PortOf(relay)) return false;
    }
    uint32_t address = 0;
    uint16_t port = 0;
    if (!socks5::ParseUdpHeader(data, static_cast<size_t>(length), &address, &port)) return false;
    if (!allowed(address, port)) return false;
    out->addressNet = address;
    out->portNet = port;
    out->data.assign(data + socks5::kUdpHeaderIPv4, data + length);
    return true;
}

void CUDPSocket::ReceiveThread() {
    uint8_t buffer[kMaxDatagram];
    while (!stop_) {
        uint32_t from = 0;
        uint16_t fromPort = 0;
        int n = net::ReceiveDatagram(fd_, buffer, sizeof buffer, &from, &fromPort, kReceivePollMs);
        if (n < 0) {
            // Errors (a port unreachable report, for one) are retried after a short pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (n == 0 || n > kMaxDatagram) continue;
        Datagram d;
        if (!Accept(buffer, n, from, fromPort, &d)) continue;
        std::lock_guard<std::mutex> g(queueLock_);
        // A delivery thread that cannot keep up loses the oldest datagrams, never memory without bound.
        if (queue_.size() >= kMaxQueued) {
            queue_.pop_front();
            ++dropped_;
        }
        queue_.push_back(std::move(d));
        queued_.notify_one();
    }
}

void CUDPSocket::DeliveryThread() {
    for (;;) {
        Datagram d;
        {
            std::unique_lock<std::mutex> g(queueLock_);
            queued_.wait(g, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and everything is delivered
            d = std::move(queue_.front());
            queue_.pop_front();
        }
        const int length = static_cast<int>(d.data.size());
        OnReceive(d.data.data(), length, d.addressNet, d.portNet);
        // Taken after OnReceive, so OnReceive itself may subscribe or unsubscribe; its result does
        // not affect the walk.
        std::lock_guard<std::mutex> g(subscriberLock_);
        for (auto& s : subscribers_) {
            if (s.second(d.data.data(), length, d.addressNet, d.portNet) != 0) break;
        }
    }
}

size_t CUDPSocket::Queued() {
    std::lock_guard<std::mutex> g(queueLock_);
    return queue_.size();
}
