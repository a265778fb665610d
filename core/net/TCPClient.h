#pragma once
// The program's TCP connection: one IPv4 stream socket, optionally through a SOCKS5 proxy, a receive thread
// that hands whatever arrives to OnData, and a reconnect loop on that thread when the connection breaks.
// Subclasses learn of everything through the seven virtual events.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include <sys/uio.h>

#include "net/Socks5.h"
#include "sys/Clock.h"
#include "sys/Thread.h"

// Result codes of the operations (besides 0 and the system error codes).
inline constexpr int kTcpSocketExists = 12000;
inline constexpr int kTcpNoSocket = 12001;
inline constexpr int kTcpThreadRunning = 12002;
inline constexpr int kTcpReconnecting = -1;

// POSIX sockets need no start-up or clean-up; kept so that callers have one place to call. Always 0.
int SocketStartup(int major, int minor);
int SocketCleanup();

class CTCPClient {
public:
    // Bytes handed to OnData at most per call.
    static constexpr int kReceiveChunk = 64 * 1024;
    // How often a receive thread held back by WaitForReceiveRoom looks at its stop flag.
    static constexpr uint32_t kRoomPollMs = 50;
    // How long a connect (to the server or the proxy) may take.
    static constexpr int kConnectWaitMs = 30000;
    static constexpr uint32_t kRetryDelayMs = 1000;

    // clock paces the reconnect attempts; tests pass a manual clock.
    explicit CTCPClient(plat::Clock* clock = nullptr);
    virtual ~CTCPClient();
    CTCPClient(const CTCPClient&) = delete;
    CTCPClient& operator=(const CTCPClient&) = delete;

    // Events, in slot order. All but OnSent run on the receive thread of the current connection. OnData
    // gets the bytes just read, where ReceiveSpace said they go.
    virtual int OnData(const uint8_t* data, int length);
    virtual int OnConnected();
    virtual int OnSent(int length);  // on the sending thread
    virtual int OnClosed();
    virtual int OnError(int code);
    virtual int OnReconnected();
    virtual int OnReconnecting(int attempt);

    int Create();
    int Bind(uint32_t addressNet, uint16_t portNet);
    // user == nullptr: no user given (only the "no authentication" method is offered).
    void SetProxy(bool use, const char* host, uint16_t port, const char* user, const char* password);
    // Address and port in network order; blocks until the server (or proxy) has connected or failed.
    int Connect(uint32_t addressNet, uint16_t portNet);
    // Sends every byte; kTcpReconnecting while a reconnect is under way.
    int Send(const void* data, int length);
    // Sends count parts (at most kMaxSendParts) back to back in as few system calls as the socket allows,
    // as Send would send them one after another; OnSent follows for each part once all are sent.
    int SendParts(const iovec* parts, int count);
    static constexpr int kMaxSendParts = 64;
    // Ends the connection for good and raises OnClosed (no reconnect follows).
    int Close();
    // Ends the connection without any event.
    int Stop();

    void SetRetryCount(int count) { retryCount_ = count; }
    int RetryCount() const { return retryCount_; }
    bool HasSocket() const;
    // Bytes the connection has sent that the server has not acknowledged yet.
    int UnacknowledgedBytes() const;
    int ReconnectingCount() const { return reconnecting_.load(); }

protected:
    // Breaks the current connection as if the peer had (on any thread): the receive thread reports
    // OnError(code) and the reconnect procedure follows. Does nothing while a reconnect is under way.
    void DropConnection(int code);
    // Asked on the receive thread before every read: false holds the read back (the peer is then slowed
    // by TCP flow control) and the question is asked again. May wait up to timeoutMs for room itself.
    virtual bool WaitForReceiveRoom(uint32_t timeoutMs);
    // Asked on the receive thread before every read, after WaitForReceiveRoom: where the bytes go and how
    // many fit there (*room; kReceiveChunk are read at most). The default is the client's own buffer;
    // a subclass may hand out its own storage, so that OnData finds the bytes already in place. No room
    // holds the read back like WaitForReceiveRoom.
    virtual uint8_t* ReceiveSpace(size_t* room);
    // On the receive thread when it has read everything that had arrived and is about to wait for more
    // (or for the connection to come back).
    virtual void OnReceiveIdle();

private:
    void ReceiveThread();
    // Reads what has arrived; when nothing has, raises OnReceiveIdle and waits. 0 or an error code.
    int ReceiveNowOrWait(int fd, uint8_t* into, size_t length, size_t* got);
    // Connects fd to the reconnect target, or to the proxy when one is set. 0 or an error code.
    int ConnectSocket(int fd);
    // On a freshly connected socket: waits until writable, then runs the proxy set-up when one is set.
    int SetUpConnection(int fd);
    // Runs after a broken connection. True when an attempt succeeded (the new socket is in fd_).
    bool Reconnect();
    // Waits ms on the clock unless stopping; false when stopping.
    bool Pause(uint32_t ms);
    // Ends the receive thread and releases the socket without events. False when there was nothing to end.
    bool Shutdown();
    void SetSocket(int fd);
    // Closes the socket and marks it absent.
    void CloseSocket();
    int CurrentSocket() const;
    // The end of the receive thread on a quiet path (Stop or Close).
    void EndQuietly();

    plat::Clock* clock_;
    // sendLock_ is held by a send and by whoever closes the socket, so that no send uses a closed descriptor;
    // socketLock_ guards the value of fd_ (a shutdown from another thread needs only this one).
    std::mutex sendLock_;
    mutable std::mutex socketLock_;
    int fd_ = -1;
    socks5::ProxySettings proxy_;
    uint32_t targetAddress_ = 0;
    uint16_t targetPort_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> dropCode_{0};
    std::atomic<int> reconnecting_{0};
    std::atomic<int> retryCount_{0};
    std::atomic<bool> threadActive_{false};
    plat::Thread receiveThread_;
    std::mutex lifecycleLock_;            // serialises Create/Connect/Close/Stop
    std::vector<uint8_t> receiveBuffer_;  // the default ReceiveSpace (receive thread)
};
