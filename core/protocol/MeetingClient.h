#pragma once
// CMeetingClient: the client side of the conference protocol without user interface. It owns the meeting
// connection (MeetingTransport) and the UDP media socket, keeps the login state, starts logins, dispatches
// every received frame to the login or meeting half under one dispatch lock, meters the traffic, and
// turns connection events into its own operations, which the meeting core implements.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "base/RateMeter.h"
#include "net/IVUDPSocketDealer.h"
#include "net/MeetingTransport.h"
#include "net/UDPSocket.h"
#include "net/UdpMedia.h"
#include "protocol/ClientLoginDealer.h"
#include "protocol/ClientMeetingDealer.h"
#include "sys/Clock.h"
#include "sys/Sync.h"

class CMeetingClient : public ClientLoginDealer, public ClientMeetingDealer, public IVUDPSocketDealer {
public:
    // Login states.
    static constexpr int32_t kLoggedOut = 0;
    static constexpr int32_t kLoggedIn = 1;
    static constexpr int32_t kLoggingIn = 2;
    static constexpr int32_t kLoginFailed = -1;
    static constexpr int kMeterWindowSeconds = 5;
    // How long a login waits for the server's answer (on the client's clock) before it counts as timed out.
    static constexpr uint32_t kLoginAnswerWaitMs = 30000;
    // The largest payload of a frame (a meeting header and its payload).
    static constexpr uint32_t kMaxPayload = MeetingHeader::kMaxRecord;
    static constexpr size_t kMaxEnterPassword = 32;
    static constexpr size_t kMaxMeetingName = 32;
    static constexpr size_t kMaxMeetingDescription = 400;

    // serverAddress in network order, ports in host order. clock paces the reconnect attempts and the
    // meters (the steady clock when null). The transport's threads start at once.
    CMeetingClient(uint32_t serverAddress, uint16_t tcpPort, uint16_t udpPort, plat::Clock* clock = nullptr);
    ~CMeetingClient() override;

    // Ends the connection without events, and the transport's and the UDP socket's threads, so that no
    // operation is called any more. A subclass calls it first in its destructor; idempotent.
    void Shutdown();

    // The steps of a controlled exit, in their order. DrainSendQueue waits (serving messages) until the
    // queued records have gone to the socket, at most timeoutMs, while the sender still runs: true when
    // nothing is left. StopParser: no received frame is dispatched any more. CloseConnection ends the
    // connection for good and raises the closing events (OnDisconnected, once); -1 when there is none.
    bool DrainSendQueue(uint32_t timeoutMs);
    void StopParser();
    int CloseConnection();

    // Operations of the login half that this layer implements.
    int Send(uint32_t channel, const void* data, uint32_t length, int32_t priority) override;
    void OnLoginResult(bool ok, uint32_t reason) override;
    void OnLogout(bool own) override;
    void OnModifyResult(bool ok) override;
    void OnScreenViewRequest(uint32_t user) override { OnScreenViewRequestUI(user); }
    void OnScreenViewStart(uint32_t user, uint32_t argument) override { OnScreenViewStartUI(user, argument); }
    void OnScreenViewRefused(uint32_t user) override { OnScreenViewRefusedUI(user); }
    void On2026(const std::string& text) override { On2026UI(text); }
    void On2027(const std::string& text) override { On2027UI(text); }
    void OnConnectionLost() override;

    // Operations for the meeting core, in slot order.
    virtual void OnReconnectingUI(int attempt) = 0;
    virtual void OnSpareEvent() = 0;
    virtual void OnDisconnected() = 0;
    virtual void OnLoggedOut() = 0;
    virtual void OnLoginResultUI(bool ok, uint32_t reason) = 0;
    virtual void OnLoginTimeout() = 0;
    virtual void OnEnterMeeting(uint32_t user, uint32_t meeting, bool ok) = 0;
    virtual void OnLeaveMeeting(uint32_t user, uint32_t meeting, bool ok) = 0;
    virtual void OnCreateMeeting(uint32_t user, uint32_t meetingOrZero) = 0;
    virtual int OnDeleteMeeting(uint32_t /*user*/, uint32_t /*meeting*/, bool /*ok*/) { return 0; }
    virtual void OnSetMainPlace(uint32_t target) = 0;
    virtual void OnConnectFailed() = 0;
    virtual void OnScreenViewRequestUI(uint32_t user) = 0;
    virtual void OnScreenViewRefusedUI(uint32_t user) = 0;
    virtual void OnScreenViewStartUI(uint32_t user, uint32_t argument) = 0;
    virtual void On2026UI(const std::string& text) = 0;
    virtual void On2027UI(const std::string& text) = 0;
    virtual void On1066UI(uint32_t user, uint32_t meeting, uint32_t count, const uint32_t* ids) = 0;
    virtual void OnSpeakRequestUI(uint32_t user) = 0;

    // Operations of the meeting half that this layer passes on.
    void OnCreateMeetingResult(uint32_t user, uint32_t meeting, bool ok) override {
        OnCreateMeeting(user, ok ? meeting : 0);
    }
    void OnDeleteMeetingResult(uint32_t user, uint32_t meeting, bool ok) override {
        OnDeleteMeeting(user, meeting, ok);
    }
    void OnEnterMeetingResult(uint32_t user, uint32_t meeting, bool ok) override {
        OnEnterMeeting(user, meeting, ok);
    }
    void OnLeaveMeetingResult(uint32_t user, uint32_t meeting, bool ok) override {
        OnLeaveMeeting(user, meeting, ok);
    }
    void OnSetMainVideo(uint32_t, uint32_t, uint32_t target, uint32_t, bool ok) override {
        if (ok) OnSetMainPlace(target);
    }
    void On1066(uint32_t user, uint32_t meeting, uint32_t, uint32_t, uint32_t count,
                const uint32_t* ids) override {
        On1066UI(user, meeting, count, ids);
    }
    void OnSpeakRequest(uint32_t, uint32_t user) override { OnSpeakRequestUI(user); }

    // The transport's events (context is always 0 here).
    int OnFrame(const uint8_t* frame, uint32_t length, uint32_t context) override;
    int OnConnected(uint32_t context) override;
    int OnSent(int length, uint32_t context) override;
    int OnClosed(uint32_t context) override;
    int OnSpare(uint32_t context) override;
    int OnError(int code, uint32_t context) override;
    int OnReconnected(uint32_t context) override;
    int OnReconnecting(int attempt, uint32_t context) override;

    // Address in network order (0: unchanged), TCP port in host order (0: unchanged). Always 0.
    int SetServer(uint32_t address, uint16_t port);
    // For the next login; an empty host means no proxy. The password stays in memory only. Always 0.
    int SetProxy(std::string_view host, uint16_t port, std::string_view user, std::string_view password);
    // When not empty, the next login is by this name (code 2028) instead of by the user id.
    void SetLoginName(std::string_view name);
    // Connects and logs in (the result arrives as OnLoginResultUI, OnLoginTimeout or OnConnectFailed).
    // A login with no answer within kLoginAnswerWaitMs ends the connection and reports OnLoginTimeout.
    // With a proxy, the media relay is set up once the connection through it stands, never on the caller.
    // -1, changing nothing, while a login is active or under way, or when the login name is too long
    // for its field; 0 otherwise.
    int Login(uint32_t userId, std::string_view password, uint32_t version);
    int32_t State() const { return state_.load(); }
    // Reconnect attempts after a broken connection.
    void SetRetryCount(int count);

    // Traffic in kilobits per second over the meters' windows.
    double GetTcpSendKbps() { return tcpSent_.KBytesPerSecond() * 8; }
    double GetTcpRecvKbps() { return tcpReceived_.KBytesPerSecond() * 8; }
    double GetUdpSendKbps() { return udpSent_.KBytesPerSecond() * 8; }
    double GetUdpRecvKbps() { return udpReceived_.KBytesPerSecond() * 8; }

    // Both halves have a user-list slot: the login half's for the meeting user list's login records, the
    // meeting half's for its meeting records.
    using ClientLoginDealer::AttachUserList;
    using ClientMeetingDealer::AttachUserList;

    // Builders of the meeting channel (MeetingClient_Builders.cpp). user is the own user id. Records whose
    // sub-type is video (2) go at priority 2, all others at 1. Those that return int return what Send
    // returns; those that return bool refuse (false, nothing sent) a text or record that is too long.
    int SendMeetingData(uint32_t subType, uint32_t user, uint32_t meeting, uint32_t length, const void* data);
    int CreateMeeting(uint32_t user, std::string_view name, std::string_view password,
                      std::string_view description, const MeetingPlan& plan);
    int CloseMeeting(uint32_t user, uint32_t meeting);
    int RequestMediaStart(uint32_t meeting, uint32_t user, uint32_t target, uint32_t kind);
    int RequestMediaStop(uint32_t meeting, uint32_t user, uint32_t target, uint32_t kind);
    bool EnterMeeting(uint32_t meeting, uint32_t user, std::string_view password);
    int LeaveMeeting(uint32_t meeting, uint32_t user);
    int RequestMeetingList(uint32_t user);
    int RequestMeetingUsers(uint32_t user, uint32_t meeting);
    bool ChangeMeetingPassword(uint32_t meeting, uint32_t user, std::string_view text);
    bool ChangeMeetingName(uint32_t meeting, uint32_t user, std::string_view text);
    bool ChangeMeetingDescription(uint32_t meeting, uint32_t user, std::string_view text);
    int RequestMeetingInfo(uint32_t meeting, uint32_t user);
    int SetAdministrator(uint32_t meeting, uint32_t user, uint32_t target, uint32_t value);
    int SetMainVideo(uint32_t meeting, uint32_t user, uint32_t target, uint32_t value);
    int KickOut(uint32_t meeting, uint32_t user, uint32_t target);
    int Send1046(uint32_t meeting, uint32_t user, uint32_t kind);
    int SendPrivateData(uint32_t subCode, uint32_t user, uint32_t meeting, uint32_t target, uint32_t length,
                        const void* data);
    int Send1061(uint32_t meeting, uint32_t user);
    // At most MeetingPlan::kSize bytes.
    bool ChangeMeetingRoles(uint32_t meeting, uint32_t user, const void* data, uint32_t length);
    int RequestSpeak(uint32_t meeting, uint32_t user, uint32_t target);
    int Send1082(uint32_t user);
    int PollWaitingRoom(uint32_t meeting, uint32_t user);

    // Media datagrams to the server's UDP port.
    int SendUdpMedia(uint32_t user, uint32_t meeting, uint16_t length, const void* data) {
        return media_.SendUdpMedia(user, meeting, length, data);
    }
    int SendUdpHello(uint32_t user) { return media_.SendUdpHello(user); }

    // Held while a received frame is dispatched.
    plat::RecursiveLock& DispatchLock() { return dispatchLock_; }

protected:
    MeetingTransport& Transport() { return *transport_; }
    CUDPSocket& UdpSocket() { return udp_; }

private:
    // The UDP media path's receiver: meeting data to the meeting half, bytes to the meters.
    class MediaSink final : public UdpMediaSink {
    public:
        explicit MediaSink(CMeetingClient& owner) : owner_(owner) {}
        int OnMeetingData(uint32_t user, uint32_t meeting, uint32_t subType, const uint8_t* data,
                          uint32_t length) override {
            return owner_.OnMeetingData(user, meeting, subType, data, length);
        }
        int OnMainPlaceData(uint32_t user, uint32_t meeting, uint32_t subType, const uint8_t* data,
                            uint32_t length) override {
            return owner_.OnMainPlaceData(user, meeting, subType, data, length);
        }
        void OnUdpSent(uint32_t bytes) override { owner_.udpSent_.Add(static_cast<int>(bytes)); }
        void OnUdpReceived(uint32_t bytes) override { owner_.udpReceived_.Add(static_cast<int>(bytes)); }

    private:
        CMeetingClient& owner_;
    };

    // One meeting record: the header fields given, the payload (an empty one is sent as one zero byte).
    int SendMeetingRecord(uint32_t code, uint32_t user, uint32_t meeting, uint32_t target, uint32_t subType,
                          const void* payload, uint32_t length);
    // A text payload with its terminating zero; false (nothing sent) when longer than maxChars.
    bool SendMeetingText(uint32_t code, uint32_t meeting, uint32_t user, std::string_view text,
                         size_t maxChars);
    bool ChangeState(int32_t from, int32_t to) { return state_.compare_exchange_strong(from, to); }
    // The login watch (its own thread while a login waits): ends an unanswered login as a socket error
    // would, and lets go as soon as the login is settled.
    void WatchLogin(uint32_t startMs);

    RateMeter tcpSent_;
    RateMeter tcpReceived_;
    RateMeter udpSent_;
    RateMeter udpReceived_;
    std::atomic<int32_t> state_{kLoggedOut};
    std::atomic<uint32_t> serverAddress_;
    std::atomic<uint16_t> tcpPort_;
    const uint16_t udpPort_;
    std::atomic<uint32_t> loginVersion_{0};
    plat::RecursiveLock dispatchLock_;
    std::mutex settingsLock_;  // the texts below
    std::string loginName_;
    std::string proxyHost_;
    std::string proxyUser_;
    std::string proxyPassword_;
    uint16_t proxyPort_ = 0;
    bool relayWanted_ = false;  // the next connection sets up the media relay through the proxy
    // Set while OnClosed runs when OnConnectionLost has already reported the disconnection.
    std::atomic<bool> disconnectReported_{false};
    CUDPSocket udp_;
    MediaSink sink_{*this};
    UdpMediaChannel media_;
    plat::Clock* clock_;  // paces the login watch
    // Owned. Deleted by Shutdown, whose join of the transport's threads may still see their last calls
    // into this object: the pointer stays valid until the deletion is over, and shutDown_ turns sends away.
    MeetingTransport* transport_;
    std::atomic<bool> shutDown_{false};
    // Held shared by every call that reaches the transport from another thread; Shutdown takes it once
    // exclusively after turning shutDown_, so no such call is still inside the transport when it is deleted.
    std::shared_mutex sendGuard_;
    plat::Event loginSettled_{false, false};
    plat::Thread loginWatch_;
};
