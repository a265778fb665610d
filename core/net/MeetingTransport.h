#pragma once
// The meeting connection: a CTCPClient that cuts the received stream into whole frames for its dealer
// (parser thread) and sends frames from a priority queue (sender thread), so any thread may send without
// blocking on the socket.
#include <atomic>
#include <cstdint>

#include "net/FrameParser.h"
#include "net/IVUDPSocketDealer.h"
#include "net/SendBlockPool.h"
#include "net/SendQueue.h"
#include "net/TCPClient.h"
#include "sys/Sync.h"
#include "sys/Thread.h"

class MeetingTransport : public CTCPClient {
public:
    static constexpr uint32_t kMaxFrame = FrameParser::kMaxFrame;
    // The receive ring, into which the socket is read directly.
    static constexpr int32_t kRingBytes = 1024 * 1024;
    // While the receive ring holds this much (it is full), the receive thread reads nothing more.
    static constexpr int32_t kHighWaterBytes = kRingBytes;
    // Bytes of queued frames sent together in one go at most (a single larger frame goes alone).
    static constexpr uint32_t kSendBatchBytes = 64 * 1024;
    // Frames the parser thread takes from the parser at once.
    static constexpr int kFramesPerTake = 64;
    // While data keeps arriving, the receive thread wakes a waiting parser thread once this much has come
    // in; else once it has read everything there was.
    static constexpr size_t kWakeBytes = 256 * 1024;

    // Starts the parser and sender threads at once. clock paces reconnect attempts.
    explicit MeetingTransport(plat::Clock* clock = nullptr);
    ~MeetingTransport() override;

    void SetDealer(IVUDPSocketDealer* dealer, uint32_t context);

    // body is a frame without its length word (channel, payload length, payload); length is its size N.
    // Queues a copy; returns the queue's byte total, or -1 when N is below 8 or above kMaxFrame.
    int SendFrame(const void* body, uint32_t length, int32_t priority);
    // The parser delivers no further frame; its thread ends.
    void StopParser();
    // Discards a partly received frame, its length word included, so that the next bytes start a frame.
    // Whole frames already received are still delivered. Also done at the start of every connection. On the
    // receive thread only (from a connection event), where no read is under way.
    void ResetReceive();

    // Called with every whole frame on the parser thread; forwards it to the dealer.
    virtual int DeliverFrame(const uint8_t* frame, uint32_t length);

    // Waits, serving messages, until every queued frame has been handed to the socket (or refused by it)
    // and the server has acknowledged what was sent, at most timeoutMs; true when none is left. The
    // sender keeps running.
    bool WaitUntilSent(uint32_t timeoutMs);
    size_t QueuedFrames() const { return queue_.Count(); }
    uint32_t QueuedBytes() const { return queue_.TotalBytes(); }
    // Received bytes not yet taken by the parser, and the storage the receive ring holds for them.
    int32_t ReceiveBacklog() const { return static_cast<int32_t>(parser_.Backlog()); }
    int32_t ReceiveRingCapacity() const { return static_cast<int32_t>(parser_.Capacity()); }

    // Received bytes land in the parser's ring: OnData only publishes them.
    uint8_t* ReceiveSpace(size_t* room) override;
    int OnData(const uint8_t* data, int length) override;
    void OnReceiveIdle() override;
    int OnConnected() override;
    int OnSent(int length) override;
    int OnClosed() override;
    int OnError(int code) override;
    int OnReconnected() override;
    int OnReconnecting(int attempt) override;

protected:
    // Next whole frames, up to max, in place (valid until the next call): how many, or 0 when none
    // (parser thread).
    int NextFrames(FrameParser::Frame* frames, int max);
    bool WaitForReceiveRoom(uint32_t timeoutMs) override;

private:
    void ParserThread();
    // Receive thread: tells the parser thread, if it waits, of the bytes received so far.
    void WakeParser();
    void SenderThread();

    std::atomic<IVUDPSocketDealer*> dealer_{nullptr};
    std::atomic<uint32_t> context_{0};
    FrameParser parser_;
    SendQueue queue_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{true};
    // Frames queued and not yet through the sender's Send (the queue alone misses the one in flight).
    std::atomic<uint32_t> unsent_{0};
    plat::Event dataArrived_{false, false};
    // Up while the parser thread is about to wait for bytes: only then does the receive thread wake it.
    std::atomic<bool> parserWaiting_{false};
    // The parser's Written() when the receive thread last woke it or found it busy (receive thread).
    size_t announced_ = 0;
    // Up while the receive thread waits for room; the parser then wakes it once it has taken frames.
    std::atomic<bool> receiveHeld_{false};
    plat::Event roomFreed_{false, false};
    SendBlockPool blocks_;
    plat::Thread parserThread_;
    plat::Thread senderThread_;
};
