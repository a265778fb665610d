#include "net/MeetingTransport.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/ByteOrder.h"
#include "msg/MessageLoop.h"

MeetingTransport::MeetingTransport(plat::Clock* clock)
    : CTCPClient(clock), ring_(kRingBytes), parser_(ring_), queue_(&SendQueueBytes) {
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
        const int n = NextFrames(frames.data(), kFramesPerTake);
        if (n > 0) {
            // Taken in one go; a stop still ends the delivery between two of them.
            for (int i = 0; i < n && !stop_; ++i) DeliverFrame(frames[i].data, frames[i].length);
            if (receiveHeld_.load(std::memory_order_relaxed) && ring_.Count() <= kHighWaterBytes)
                roomFreed_.Set();
            continue;
        }
        if (receiveHeld_.load(std::memory_order_relaxed)) roomFreed_.Set();
        dataArrived_.Wait(100);
    }
}

bool MeetingTransport::WaitForReceiveRoom(uint32_t timeoutMs) {
    if (ring_.Count() <= kHighWaterBytes) return true;
    receiveHeld_ = true;
    // Checked again once the flag is up, so that a parser that drained meanwhile is not waited for.
    bool room =
        ring_.Count() <= kHighWaterBytes || (roomFreed_.Wait(timeoutMs), ring_.Count() <= kHighWaterBytes);
    receiveHeld_ = false;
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

int MeetingTransport::OnData(const uint8_t* data, int length) {
    if (ring_.Write(data, length) != 0) {
        DropConnection(ENOBUFS);
        return 0;
    }
    dataArrived_.Set();
    return 0;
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
