/*
 * Serves one local file to a peer, block by block, at the pace the receiver sets. Start sends the
 * offer; an accept supplies the peer's handle and begins the sending state, in which a request
 * packet only adds block numbers to requested_. Tick then reads and sends those blocks and empties
 * the set. Open must have succeeded before Start, since the offer carries the size and block count
 * worked out there.
 */
#include "FileSender.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/ByteOrder.h"
#include "sys/Paths.h"

namespace filexfer {

bool FileSender::Open(const std::string& path, uint32_t ownUser, uint32_t peerUser, uint32_t peerHandle,
                      bool read) {
    if (!read || !FileTransfer::Open(path, ownUser, peerUser, peerHandle, read)) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<uint64_t>(st.st_size) > kMaxFileSize) {
        // The base has already opened the file, so it must be closed again; this also detaches the
        // engine, so the object cannot be used for another try.
        Close();
        return false;
    }
    size_ = static_cast<uint32_t>(st.st_size);
    blocks_ = BlockCount(size_);
    return true;
}

void FileSender::Start() {
    const std::string name = plat::BaseName(path_);
    FilePacketHeader h = Header(FilePacketType::kOffer);
    h.destHandle = 0;
    h.word28 = blocks_;
    h.word32 = size_;
    Send(h, reinterpret_cast<const uint8_t*>(name.c_str()), static_cast<uint32_t>(name.size() + 1));
    state_ = kOffered;
    NotifyNew(size_);
}

void FileSender::OnPacket(const FilePacketHeader& h, const uint8_t* payload, uint32_t sender) {
    if (!FromPeer(h, sender)) return;
    // Before the answer only the refusal (which has no handle) or the accept that names the receiver's
    // transfer; after it, only packets of that transfer.
    if (state_ == kOffered) {
        if (h.type == FilePacketType::kAccept && h.sourceHandle != 0) {
            peerHandle_ = h.sourceHandle;
            state_ = kSending;
            NotifyStart();
            return;
        }
        if (h.type == FilePacketType::kRefuse && h.sourceHandle == 0) {
            state_ = kRefused;
            NotifyRefused();
            Close();
            return;
        }
    }
    // peerHandle_ stays 0 until the accept, so while the offer is open whatever was not handled
    // above ends here.
    if (h.sourceHandle != peerHandle_ || peerHandle_ == 0) return;
    if (EndsTransfer(h.type, kSending, kCancelled, kDone)) return;
    if (h.type == FilePacketType::kRequest && state_ == kSending) OnRequest(h, payload);
}

void FileSender::OnRequest(const FilePacketHeader& h, const uint8_t* payload) {
    // A request lists whole block numbers, at most 256, each within the file.
    if (h.payloadLength % 4 != 0 || h.payloadLength / 4 > kMaxRequest) return;
    ticks_ = 0;
    rate_ = h.word28;
    percent_ = static_cast<int>(h.word32);
    for (uint32_t i = 0; i < h.payloadLength / 4; ++i) {
        const uint32_t n = GetLE32(payload + 4 * i);
        // Numbers count from 1. The set drops repeats: a block asked for twice before the next
        // Tick is sent once.
        if (n >= 1 && n <= blocks_ && requested_.size() < kMaxPending) requested_.insert(n);
    }
    NotifyProgress(percent_, rate_);
}

void FileSender::Tick() {
    if (++ticks_ > 60) {
        // Sending times out on the 61st tick without a request, an unanswered offer on the 121st.
        // The kTimedOut test keeps the error notice from being raised again every second.
        if (state_ != kTimedOut && !(state_ == kOffered && ticks_ <= 120)) {
            state_ = kTimedOut;
            NotifyError();
        }
        return;
    }
    if (state_ != kSending) return;
    if (!requested_.empty()) ticks_ = 0;
    uint8_t buffer[kBlockSize];
    for (uint32_t n : requested_) {
        // Block 3 starts at 2 * kBlockSize. The last block of the file may be shorter, so got is
        // the length sent.
        const ssize_t got = ::pread(fd_, buffer, kBlockSize, static_cast<off_t>(n - 1) * kBlockSize);
        if (got <= 0) continue;
        FilePacketHeader h = Header(FilePacketType::kBlock);
        h.word28 = n;
        Send(h, buffer, static_cast<uint32_t>(got));
    }
    requested_.clear();
}

void FileSender::Cancel() {
    Send(Header(FilePacketType::kCancel));
    state_ = kCancelled;
    NotifyInterrupted();
    Close();
}

void FileSender::Close() {
    requested_.clear();
    FileTransfer::Close();
}

}  // namespace filexfer
