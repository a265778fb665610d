#pragma once
// The screen-sharing server's TCP socket: non-blocking once connected or accepted, with a send queue that
// any thread may fill and that is written out by SendFully or, piece by piece, while ReadFully waits.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ScrSocket {
public:
    static constexpr size_t kMaxWrite = 32768;

    ScrSocket();
    virtual ~ScrSocket();
    ScrSocket(const ScrSocket&) = delete;
    ScrSocket& operator=(const ScrSocket&) = delete;

    // A new TCP/IPv4 socket (an old one is closed first) with address reuse and no send delay.
    bool CreateSocket();
    // Connects (blocking) to a dotted address or a host name, then switches to non-blocking mode.
    bool ConnectTo(const char* host, int port);
    // Binds to 127.0.0.1 or to every address. With a port and checkInUse, a port that already accepts
    // connections on localhost is refused.
    bool Bind(int port, bool loopbackOnly, bool checkInUse);
    bool Listen();
    // Waits for one connection; the new socket has no send delay and is non-blocking. Null on failure,
    // also when another thread shut the listening socket down.
    std::unique_ptr<ScrSocket> Accept();

    std::string PeerAddress() const;
    std::string LocalAddress() const;
    // The bound local port (0 when there is none).
    int LocalPort() const;
    // A ReadFully that sees no byte arrive for this long fails (0: waits for ever). False for a negative
    // value.
    bool SetIoTimeout(int milliseconds);

    // Appends a copy of the bytes to the send queue; any thread.
    bool QueueBytes(const void* data, size_t length);
    // Writes at most kMaxWrite bytes of the queue's head once; a full socket buffer is no error.
    bool FlushQueue();
    // Queues the bytes and writes out the whole queue, sleeping in poll while the socket is full.
    bool SendFully(const void* data, size_t length);
    // Reads exactly `length` bytes, writing out queued data meanwhile. Returns only when the bytes are
    // there or the connection failed or was shut down (Shutdown from another thread ends the wait).
    bool ReadFully(void* buffer, size_t length);

    // Stops traffic in both directions and frees the queue; the handle stays. Any thread.
    void Shutdown();
    // Shuts down, closes the handle and frees the queue. Only the owning thread, when no other thread
    // uses the socket any more.
    void Close();

    bool IsOpen() const { return fd_.load() >= 0; }
    size_t QueuedBytes() const;
    // Bytes queued since the socket was made (sent or not).
    uint64_t QueuedTotal() const { return queuedTotal_; }

private:
    explicit ScrSocket(int fd);
    void ClearQueue();
    bool FlushLocked();
    void Wake();
    void DrainWake();

    std::atomic<int> fd_{-1};
    std::atomic<bool> shutDown_{false};  // Shutdown dropped the queue: a waiting SendFully did not deliver
    int wakeFd_ = -1;
    std::atomic<int> ioTimeoutMs_{0};
    mutable std::mutex queueLock_;
    std::atomic<uint64_t> queuedTotal_{0};
    size_t unsentBytes_ = 0;  // queued and not yet sent, under queueLock_
    static constexpr size_t kMaxUnsentBytes = size_t{64} << 20;
    std::deque<std::vector<uint8_t>> queue_;
    size_t sentOfHead_ = 0;
};
