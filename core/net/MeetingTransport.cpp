#include "net/MeetingTransport.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/ByteOrder.h"
#include "msg/MessageLoop.h"

MeetingTransport::MeetingTransport(plat::Clock* clock)
    : CTCPClient(clock), parser_(kRingBytes), queue_(&SendQueueBytes) {
    parserThread_.Start("tcp-parser", plat::ThreadPriority::Normal, [this] { ParserThread(); });
    senderThread_.Start("tcp-sender", plat::ThreadPriority::Normal, [this] { SenderThread(); });
}

MeetingTransport::~MeetingTransport() {
    // No event may reach this object once its parts are going away.
    Stop();
    StopParser();
    running_ = false;
    queue_.Wake();
    // A frame being delivered may be waiting on a message sent to the destroying (UI) thread.
    plat::ui::JoinWithMessages(parserThread_);
    plat::ui::JoinWithMessages(senderThread_);
    queue_.Clear();
}

void MeetingTransport::SetDealer(IVUDPSocketDealer* dealer, uint32_t context) {
    context_ = context;
    dealer_ = dealer;
}

int MeetingTransport::SendFrame(const void* body, uint32_t length, int32_t priority) {
    if (length < FrameParser::kMinFrame || length > kMaxFrame) return -1;
    SendQueue::Block block = blocks_.Get(length + 4);
    PutLE32(block.get(), length);
    std::memcpy(block.get() + 4, body, length);
    ++unsent_;
    return static_cast<int>(queue_.Push(std::move(block), length + 4, priority));
}

void MeetingTransport::StopParser() {
    stop_ = true;
    dataArrived_.Set();
}

bool MeetingTransport::WaitUntilSent(uint32_t timeoutMs) {
    // Handed to the socket, and acknowledged by the server: a close cannot take them back any more.
    return plat::ui::WaitWithMessages([this] { return unsent_.load() == 0 && UnacknowledgedBytes() == 0; },
                                      timeoutMs);
}

void MeetingTransport::ResetReceive() {
    parser_.Reset();
}

int MeetingTransport::NextFrames(FrameParser::Frame* frames, int max) {
    if (stop_) return 0;
    int n = parser_.TakeSome(frames, max);
    if (n == FrameParser::kBadLength) {
        // The stream cannot be followed any more: drop the connection (a reconnect follows).
        DropConnection(EPROTO);
        return 0;
    }
    return n;
}

void MeetingTransport::ParserThread() {
    std::array<FrameParser::Frame, kFramesPerTake> frames;
    while (!stop_) {
        const size_t seen = parser_.Written();
        const int n = NextFrames(frames.data(), kFramesPerTake);
        // The take gave the room of the frames delivered before back: a receive thread waiting for room
        // is woken (the fence pairs with the one in WaitForReceiveRoom, as below).
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (receiveHeld_.load(std::memory_order_relaxed)) roomFreed_.Set();
        if (n > 0) {
            // Taken in one go; a stop still ends the delivery between two of them.
            for (int i = 0; i < n && !stop_; ++i) DeliverFrame(frames[i].data, frames[i].length);
            continue;
        }
        // Raise the flag, then look again: with the fences here and in OnData, either the receive thread
        // sees the flag after publishing its bytes (and wakes this thread), or this thread sees the bytes.
        parserWaiting_.store(true, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (parser_.Written() == seen) dataArrived_.Wait(100);
        parserWaiting_.store(false, std::memory_order_relaxed);
    }
}

bool MeetingTransport::WaitForReceiveRoom(uint32_t timeoutMs) {
    if (parser_.WriteSpace().length > 0) return true;
    // Only the parser thread makes room: it must not be left waiting for bytes.
    WakeParser();
    receiveHeld_.store(true, std::memory_order_relaxed);
    // The same handshake with the parser thread as for arriving bytes: either it sees the flag after
    // freeing room, or this thread sees the room.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    bool room =
        parser_.WriteSpace().length > 0 || (roomFreed_.Wait(timeoutMs), parser_.WriteSpace().length > 0);
    receiveHeld_.store(false, std::memory_order_relaxed);
    return room;
}

void MeetingTransport::SenderThread() {
    // Frames waiting together leave in one system call: a frame of a smaller priority queued meanwhile
    // waits for at most kSendBatchBytes.
    std::array<SendQueue::Popped, kMaxSendParts> frames;
    std::array<iovec, kMaxSendParts> parts;
    while (running_) {
        const size_t n = queue_.WaitPopSome(frames.data(), frames.size(), kSendBatchBytes);
        if (n == 0) break;
        for (size_t i = 0; i < n; ++i) parts[i] = iovec{frames[i].block.get(), frames[i].length};
        // Frames the socket refuses (no connection, reconnecting, error) are dropped.
        SendParts(parts.data(), static_cast<int>(n));
        for (size_t i = 0; i < n; ++i) blocks_.Put(std::move(frames[i].block), frames[i].length);
        unsent_ -= static_cast<uint32_t>(n);
    }
}

int MeetingTransport::DeliverFrame(const uint8_t* frame, uint32_t length) {
    IVUDPSocketDealer* d = dealer_;
    return d ? d->OnFrame(frame, length, context_) : 0;
}

uint8_t* MeetingTransport::ReceiveSpace(size_t* room) {
    const SpscByteRing::Span span = parser_.WriteSpace();
    *room = span.length;
    return span.data;
}

int MeetingTransport::OnData(const uint8_t* data, int length) {
    if (length <= 0) return 0;
    // The bytes are already in place when the receive thread read into ReceiveSpace; anything else is
    // copied in, and a connection whose bytes do not fit is dropped.
    const SpscByteRing::Span space = parser_.WriteSpace();
    if (data == space.data && static_cast<size_t>(length) <= space.length) {
        parser_.Commit(static_cast<size_t>(length));
    } else if (!parser_.Write(data, static_cast<size_t>(length))) {
        DropConnection(ENOBUFS);
        return 0;
    }
    if (parser_.Written() - announced_ >= kWakeBytes) WakeParser();
    return 0;
}

void MeetingTransport::OnReceiveIdle() {
    if (parser_.Written() != announced_) WakeParser();
}

void MeetingTransport::WakeParser() {
    announced_ = parser_.Written();
    // Pairs with the fence in ParserThread: the parser is woken only when it may be waiting.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (parserWaiting_.load(std::memory_order_relaxed)) dataArrived_.Set();
}

int MeetingTransport::OnConnected() {
    // A new connection's bytes start with a frame, whatever an earlier connection left behind.
    parser_.Reset();
    IVUDPSocketDealer* d = dealer_;
    return d ? d->OnConnected(context_) : 0;
}

int MeetingTransport::OnSent(int length) {
    IVUDPSocketDealer* d = dealer_;
    return d ? d->OnSent(length, context_) : 0;
}

int MeetingTransport::OnClosed() {
    IVUDPSocketDealer* d = dealer_;
    return d ? d->OnClosed(context_) : 0;
}

int MeetingTransport::OnError(int code) {
    IVUDPSocketDealer* d = dealer_;
    return d ? d->OnError(code, context_) : 0;
}

int MeetingTransport::OnReconnected() {
    parser_.Reset();
    IVUDPSocketDealer* d = dealer_;
    return d ? d->OnReconnected(context_) : 0;
}

int MeetingTransport::OnReconnecting(int attempt) {
    IVUDPSocketDealer* d = dealer_;
    return d ? d->OnReconnecting(attempt, context_) : 0;
}
