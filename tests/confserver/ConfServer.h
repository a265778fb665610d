#pragma once
// The test conference server: TCP and UDP sockets on 127.0.0.1 (ephemeral ports by default) served by
// one thread around a ConfEngine, with hooks for tests to inject frames, drop and delay connections,
// and a record of all traffic.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ConfEngine.h"
#include "ScreenRelayHub.h"
#include "TrafficLog.h"
#include "UsersFile.h"
#include "sys/Clock.h"

namespace confsrv {

struct ServerOptions {
    std::vector<UserAccount> users;
    EngineOptions engine;
    uint16_t tcpPort = 0;  // 0: any free port
    uint16_t udpPort = 0;
    bool verbose = false;          // log lines to stderr
    plat::Clock* clock = nullptr;  // for delays and resume time-outs; the steady clock when null
    // A connection whose bytes waiting to be sent (held ones included) would pass this is dropped: a peer
    // that does not read, or floods others that do not, is never buffered without bound.
    size_t maxQueuedBytes = 8u << 20;
    // A connection that has sent nothing for this long is closed (0: never). A peer that vanished without
    // a close is also found by TCP keep-alive probes.
    uint32_t idleTimeoutMs = 10u * 60u * 1000u;
    // After a failed accept for want of descriptors or memory, the listener rests this long.
    uint32_t acceptBackoffMs = 100;
    int relayPairTimeoutMs = 30000;  // a desktop-share relay end without its partner is dropped after this
};

class ConfServer : private EngineOutput {
public:
    explicit ConfServer(ServerOptions options);
    ~ConfServer() override;
    ConfServer(const ConfServer&) = delete;
    ConfServer& operator=(const ConfServer&) = delete;

    // Binds both sockets and starts the thread; false with a message on failure.
    bool Start(std::string* error);
    // A started server on ephemeral ports for the accounts of a users-file text; null with a message on
    // failure.
    static std::unique_ptr<ConfServer> StartWithUsers(const std::string& usersText, EngineOptions engine,
                                                      plat::Clock* clock, std::string* error);
    void Stop();
    uint16_t TcpPort() const { return tcpPort_; }
    uint16_t UdpPort() const { return udpPort_; }

    // Hooks for tests. Connections are numbered from 1 in the order they were accepted.
    // Sends bytes as they are (normally a whole frame) to a connection; false when it is not open.
    bool InjectRaw(ConnId conn, Bytes bytes);
    // Closes a connection as if the network had failed; its session waits for a resume.
    bool DropConnection(ConnId conn);
    // Holds every frame for the connection ms milliseconds (of the server's clock) before sending it.
    void SetDelay(ConnId conn, uint32_t ms);
    // Drops this many of every 1,000 datagrams the server sends, chosen by a seeded generator.
    void SetDatagramLoss(uint32_t permille, uint32_t seed = 1);
    // Makes the server look at its clock again (after a manual clock was moved).
    void Wake();
    // Returns once the server thread has finished the step it is in, so that everything a recorded
    // event led to (answers queued or held, sessions changed) has been done.
    void Settle() const;
    ConnId ConnOfUser(uint32_t user) const;
    uint32_t UserOfConn(ConnId conn) const;
    bool RemoteControlOn(uint32_t user) const;
    uint32_t WaitingRoomPolls(uint32_t user) const;
    size_t OpenConnections() const;
    // How many times the server thread has gone round its loop (a busy loop shows here).
    uint64_t LoopTurns() const { return turns_.load(); }
    const TrafficLog& Traffic() const { return traffic_; }
    const ScreenRelayHub& Relays() const { return relays_; }

private:
    struct Held {
        uint32_t due;
        Bytes bytes;
        TrafficEvent event;
    };
    struct Client {
        int fd = -1;
        Bytes out;
        std::deque<Held> held;
        size_t heldBytes = 0;
        uint32_t delayMs = 0;
        uint32_t lastHeardMs = 0;
        bool closeNow = false;
        bool fresh = true;   // nothing read yet: may still turn out to be a desktop-share relay
        bool relay = false;  // handed to the relay hub when it leaves the loop
    };

    void SendFrame(ConnId conn, Bytes frame) override;
    void SendDatagram(const UdpAddress& to, Bytes datagram) override;
    void Close(ConnId conn, const std::string& reason) override;
    void FrameIn(ConnId conn, uint32_t channel, const uint8_t* payload, size_t length) override;
    void Log(const std::string& line) override;

    void Run();
    void Queue(ConnId conn, Bytes bytes, TrafficEvent event);
    void AcceptAll();
    void ReadUdp();
    void ReadClient(ConnId conn, Client& c);
    void FlushClient(Client& c);
    void CloseClient(ConnId conn);
    // For a connection that has sent nothing yet: false while its first bytes may still be a relay
    // hello; marks it for the relay hub when they are one.
    bool SortOutRelay(Client& c);
    void ReleaseHeld();
    void CloseIdle();
    int PollTimeout() const;

    ServerOptions options_;
    plat::Clock& clock_;
    TrafficLog traffic_;
    mutable std::mutex lock_;  // everything below, and every call into the engine
    std::unique_ptr<ConfEngine> engine_;
    std::map<ConnId, Client> clients_;
    ConnId nextConn_ = 1;
    // The rest after a failed accept runs on the steady clock: it is about the system, not the test's time.
    bool acceptResting_ = false;
    std::chrono::steady_clock::time_point acceptRestUntil_;
    int listenFd_ = -1;
    int udpFd_ = -1;
    int wakeFd_ = -1;
    uint16_t tcpPort_ = 0;
    uint16_t udpPort_ = 0;
    uint32_t lossPermille_ = 0;  // under lock_
    uint32_t lossState_ = 1;
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> turns_{0};
    std::thread thread_;
    ScreenRelayHub relays_;  // last: its threads end before anything else goes
};

}  // namespace confsrv
