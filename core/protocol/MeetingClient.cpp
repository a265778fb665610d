#include "protocol/MeetingClient.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "msg/MessageLoop.h"
#include "net/Socket.h"
#include "protocol/WireFields.h"

CMeetingClient::CMeetingClient(uint32_t serverAddress, uint16_t tcpPort, uint16_t udpPort, plat::Clock* clock)
    : tcpSent_(kMeterWindowSeconds, clock ? *clock : plat::SteadyClock::Instance()),
      tcpReceived_(kMeterWindowSeconds, clock ? *clock : plat::SteadyClock::Instance()),
      udpSent_(kMeterWindowSeconds, clock ? *clock : plat::SteadyClock::Instance()),
      udpReceived_(kMeterWindowSeconds, clock ? *clock : plat::SteadyClock::Instance()),
      serverAddress_(serverAddress),
      tcpPort_(tcpPort),
      udpPort_(udpPort),
      udp_(0),
      media_(udp_, sink_),
      clock_(clock ? clock : &plat::SteadyClock::Instance()),
      transport_(new MeetingTransport(clock)) {
    media_.SetServer(serverAddress, udpPort);
    // Media is taken from the server's UDP port only (through a relay: datagrams naming it).
    udp_.RestrictSenders(serverAddress, plat::net::HostToNet16(udpPort));
    transport_->SetDealer(this, 0);
}

CMeetingClient::~CMeetingClient() {
    Shutdown();
}

void CMeetingClient::Shutdown() {
    // The UDP delivery thread ends first, then the transport with its threads; nothing calls in after.
    udp_.Close();
    if (!shutDown_.exchange(true)) {
        // A send that passed the check before the flag turned is finished before the transport goes.
        { std::unique_lock<std::shared_mutex> sends(sendGuard_); }
        loginSettled_.Set();
        plat::ui::JoinWithMessages(loginWatch_);
        delete transport_;
    }
}

bool CMeetingClient::DrainSendQueue(uint32_t timeoutMs) {
    return !shutDown_ && transport_->WaitUntilSent(timeoutMs);
}

void CMeetingClient::StopParser() {
    if (!shutDown_) transport_->StopParser();
}

int CMeetingClient::CloseConnection() {
    if (shutDown_) return -1;
    return transport_->Close() == 0 ? 0 : -1;
}

int CMeetingClient::Send(uint32_t channel, const void* data, uint32_t length, int32_t priority) {
    if (length > kMaxPayload) return -1;
    std::shared_lock<std::shared_mutex> guard(sendGuard_);
    if (shutDown_) return -1;
    std::vector<uint8_t> body(8 + size_t{length});
    PutLE32(body.data(), channel);
    PutLE32(body.data() + 4, length);
    if (length > 0) std::memcpy(body.data() + 8, data, length);
    return transport_->SendFrame(body.data(), length + 8, priority);
}

int CMeetingClient::SetServer(uint32_t address, uint16_t port) {
    if (address != 0) serverAddress_ = address;
    if (port != 0) tcpPort_ = port;
    media_.SetServer(serverAddress_, udpPort_);
    udp_.RestrictSenders(serverAddress_, plat::net::HostToNet16(udpPort_));
    return 0;
}

int CMeetingClient::SetProxy(std::string_view host, uint16_t port, std::string_view user,
                             std::string_view password) {
    std::lock_guard<std::mutex> g(settingsLock_);
    proxyHost_.assign(host);
    proxyPort_ = port;
    proxyUser_.assign(user);
    proxyPassword_.assign(password);
    return 0;
}

void CMeetingClient::SetLoginName(std::string_view name) {
    std::lock_guard<std::mutex> g(settingsLock_);
    loginName_.assign(name);
}

void CMeetingClient::SetRetryCount(int count) {
    std::shared_lock<std::shared_mutex> guard(sendGuard_);
    if (!shutDown_) transport_->SetRetryCount(count);
}

int CMeetingClient::Login(uint32_t userId, std::string_view password, uint32_t version) {
    loginVersion_ = version;
    const int32_t state = state_.load();
    if (state == kLoggedIn || state == kLoggingIn || shutDown_) return -1;
    std::string host, user, proxyPassword;
    uint16_t proxyPort;
    {
        std::lock_guard<std::mutex> g(settingsLock_);
        // A name that does not fit its field could only be sent cut; the login is refused instead.
        if (loginName_.size() > LoginPacket::kMaxTextLength) return -1;
        host = proxyHost_;
        user = proxyUser_;
        proxyPassword = proxyPassword_;
        proxyPort = proxyPort_;
    }
    // The watch of an earlier login may still be ending it; it must be done before the transport is reused.
    plat::ui::JoinWithMessages(loginWatch_);
    transport_->Stop();
    const bool created = transport_->Create() == 0 && transport_->Bind(0, 0) == 0;
    if (created && !host.empty()) {
        transport_->SetProxy(true, host.c_str(), proxyPort, user.c_str(), proxyPassword.c_str());
    } else if (created) {
        // No proxy for this login: media goes direct even when an earlier login used a relay.
        udp_.SetProxy(false, "", 0, nullptr, nullptr);
    }
    {
        std::lock_guard<std::mutex> g(settingsLock_);
        relayWanted_ = created && !host.empty();
    }
    SetOwnUserId(userId);
    state_ = kLoggingIn;
    SetPassword(password);
    if (!created || transport_->Connect(serverAddress_, plat::net::HostToNet16(tcpPort_)) != 0) {
        state_ = kLoggedOut;
        OnConnectFailed();
        return 0;
    }
    loginSettled_.Reset();
    const uint32_t start = clock_->NowMs();
    loginWatch_.Start("login-watch", plat::ThreadPriority::Normal, [this, start] { WatchLogin(start); });
    return 0;
}

void CMeetingClient::WatchLogin(uint32_t startMs) {
    // Polls the clock, so that a manual clock in tests moves the deadline as well as the real one does.
    constexpr uint32_t kPollMs = 100;
    while (state_.load() == kLoggingIn && !shutDown_) {
        const uint32_t elapsed = clock_->NowMs() - startMs;
        if (elapsed >= kLoginAnswerWaitMs) {
            // As a socket error would: the connection ends and the login dialog comes back.
            if (ChangeState(kLoggingIn, kLoginFailed)) {
                transport_->Stop();
                OnLoginTimeout();
            }
            return;
        }
        loginSettled_.Wait(std::min(kLoginAnswerWaitMs - elapsed, kPollMs));
    }
}

void CMeetingClient::OnLoginResult(bool ok, uint32_t reason) {
    if (ChangeState(kLoggingIn, ok ? kLoggedIn : kLoginFailed)) {
        loginSettled_.Set();
        OnLoginResultUI(ok, reason);
    }
}

void CMeetingClient::OnLogout(bool) {
    if (ChangeState(kLoggedIn, kLoggedOut)) OnLoggedOut();
}

void CMeetingClient::OnModifyResult(bool ok) {
    if (ok) RequestUserInfo(OwnUserId());
}

void CMeetingClient::OnConnectionLost() {
    if (ChangeState(kLoggedIn, kLoggedOut)) {
        disconnectReported_ = true;
        OnDisconnected();
    }
}

int CMeetingClient::OnFrame(const uint8_t* frame, uint32_t length, uint32_t) {
    tcpReceived_.Add(static_cast<int>(length));
    if (length < 8) return 0;
    const uint32_t channel = GetLE32(frame);
    const uint32_t payloadLength = GetLE32(frame + 4);
    // A payload length beyond the frame would read past what arrived: the frame is dropped.
    if (payloadLength > length - 8) return 0;
    plat::LockGuard hold(dispatchLock_);
    if (channel == ClientMeetingDealer::kChannel) {
        ClientMeetingDealer::OnReceive(frame + 8, payloadLength);
    } else if (channel == ClientLoginDealer::kChannel) {
        ClientLoginDealer::OnReceive(frame + 8, payloadLength);
    }
    return 0;
}

int CMeetingClient::OnConnected(uint32_t) {
    std::string name, host, user, proxyPassword;
    uint16_t proxyPort = 0;
    bool relay;
    {
        std::lock_guard<std::mutex> g(settingsLock_);
        name = loginName_;
        relay = relayWanted_;
        host = proxyHost_;
        user = proxyUser_;
        proxyPassword = proxyPassword_;
        proxyPort = proxyPort_;
    }
    // The media relay through the proxy: its bounded waits run here, on the connection's thread.
    if (relay) udp_.SetProxy(true, host.c_str(), proxyPort, user.c_str(), proxyPassword.c_str());
    SendHello();
    if (!name.empty()) {
        LoginByName(name, loginVersion_);
    } else {
        LoginById(loginVersion_);
    }
    return 0;
}

int CMeetingClient::OnSent(int length, uint32_t) {
    tcpSent_.Add(length);
    return 0;
}

int CMeetingClient::OnClosed(uint32_t) {
    // A final close while logged in is one disconnection, reported once.
    disconnectReported_ = false;
    OnConnectionLost();
    if (!disconnectReported_.exchange(false)) OnDisconnected();
    return 0;
}

int CMeetingClient::OnSpare(uint32_t) {
    OnSpareEvent();
    return 0;
}

int CMeetingClient::OnError(int, uint32_t) {
    if (ChangeState(kLoggingIn, kLoginFailed)) {
        loginSettled_.Set();
        OnLoginTimeout();
    }
    return 0;
}

int CMeetingClient::OnReconnected(uint32_t) {
    if (shutDown_) return 0;
    transport_->ResetReceive();
    Resume();
    return 0;
}

int CMeetingClient::OnReconnecting(int attempt, uint32_t) {
    OnReconnectingUI(attempt);
    return 0;
}
