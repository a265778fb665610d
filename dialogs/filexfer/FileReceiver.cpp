/*
 * Writes the blocks of one incoming file and asks the peer for those still missing. OnPacket takes
 * the offer first, Start accepts it and sends the first request, and then blocks arrive through
 * OnPacket while Tick sends a new request each second. missing_ holds the block numbers still to
 * come, and position_ is where the next request begins, 0 standing for none chosen. Request also
 * ends the transfer when missing_ is empty.
 */
#include "FileReceiver.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "base/ByteOrder.h"

namespace filexfer {

void FileReceiver::OnPacket(const FilePacketHeader& h, const uint8_t* payload, uint32_t sender) {
    if (!FromPeer(h, sender) || h.sourceHandle != peerHandle_) return;
    if (EndsTransfer(h.type, kReceiving, kCancelled, kDone)) return;
    if (h.type == FilePacketType::kOffer && state_ == kCreated) TakeOffer(h);
    if (h.type == FilePacketType::kBlock && state_ == kReceiving) OnBlock(h, payload);
}

void FileReceiver::TakeOffer(const FilePacketHeader& h) {
    total_ = h.word28;
    size_ = h.word32;
    missing_.Clear();
    // An empty file has total_ 0, so nothing is missing and the first Request ends the transfer.
    missing_.AddRange(1, total_);
    position_ = missing_.Min();
    state_ = kOfferTaken;
    NotifyNew(size_);
}

void FileReceiver::Start() {
    for (int i = 0; i < 3; ++i) Send(Header(FilePacketType::kAccept));
    state_ = kReceiving;
    NotifyStart();
    Request(window_);
}

void FileReceiver::OnBlock(const FilePacketHeader& h, const uint8_t* payload) {
    ++receivedThisSecond_;
    const uint32_t n = h.word28;
    if (n < 1 || n > total_ || !missing_.Contains(n)) return;
    // Every block but the last is whole, and the last ends at the file's size: no write passes it.
    const uint64_t offset = uint64_t{n - 1} * kBlockSize;
    // For size 1,500, block 2 starts at 1,024 and must bring 476 bytes.
    const uint32_t expected = static_cast<uint32_t>(std::min<uint64_t>(kBlockSize, size_ - offset));
    if (h.payloadLength != expected || expected == 0) return;
    const ssize_t written = ::pwrite(fd_, payload, expected, static_cast<off_t>(offset));
    if (written != static_cast<ssize_t>(expected)) {
        Fail();
        return;
    }
    // The next request must not begin at a block already written, so the cursor moves on, wrapping
    // to the lowest missing one.
    if (position_ == n) {
        position_ = missing_.NextFrom(n + 1);
        if (position_ == 0) position_ = missing_.Min();
    }
    missing_.Remove(n);
    if (position_ == n) position_ = 0;  // it was the only one
    progressThisSecond_ = true;
}

void FileReceiver::Fail() {
    Send(Header(FilePacketType::kCancel));
    state_ = kError;
    NotifyError();
    Close();
}

void FileReceiver::Request(uint32_t window) {
    if (window < 1) return;
    const uint32_t n = std::min(window, kMaxRequest);
    if (missing_.Empty()) {
        // Whatever a longer file held before is gone once the last block is in.
        if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
            Fail();
            return;
        }
        state_ = kDone;
        FilePacketHeader h = Header(FilePacketType::kAllReceived);
        h.word28 = RateFigure();
        h.word32 = static_cast<uint32_t>(Percent());
        for (int i = 0; i < 3; ++i) Send(h);
        NotifyOver();
        Close();
        return;
    }
    std::vector<uint8_t> numbers;
    numbers.reserve(4 * n);
    if (position_ == 0) position_ = missing_.Min();
    // With 2, 5 and 9 missing, position_ 5 and n 4, this sends 5 and 9 and leaves position_ at 2;
    // stopping at the wrap keeps a number from being asked for twice in one request.
    while (numbers.size() < 4 * n) {
        uint8_t word[4];
        PutLE32(word, position_);
        numbers.insert(numbers.end(), word, word + 4);
        const uint32_t next = missing_.NextFrom(position_ + 1);
        if (next == 0) {
            position_ = missing_.Min();
            break;
        }
        position_ = next;
    }
    FilePacketHeader h = Header(FilePacketType::kRequest);
    h.word28 = RateFigure();
    h.word32 = static_cast<uint32_t>(Percent());
    Send(h, numbers.data(), static_cast<uint32_t>(numbers.size()));
}

int FileReceiver::Percent() {
    if (total_ == 0) return -1;
    if (percent_ == 100) return 100;
    const uint64_t missing = missing_.Count();
    int p = static_cast<int>(100 - missing * 100 / total_);
    // One missing block of 1,000 comes out as 100, which the test above would then keep for good.
    if (p == 100 && missing > 0) p = 99;
    return percent_ = p;
}

void FileReceiver::Tick() {
    // A receiver that waits for its first block, or gets nothing usable for a minute, gives up.
    if (++ticks_ > 60) {
        if (state_ != kTimedOut && !(state_ == kOfferTaken && ticks_ <= 90)) {
            state_ = kTimedOut;
            NotifyError();
            Close();
            return;
        }
    }
    if (state_ != kReceiving) return;
    // Averages the old window with 1.2 times last second's blocks: 20 with 30 received gives 29.
    // With nothing received a larger window shrinks to 3 and stays there, so requests go on.
    window_ = (window_ + receivedThisSecond_ * 12 / 10 + 1) / 2 + 1;
    receivedThisSecond_ = 0;
    // A stored block resets the count; repeats and rejected blocks do not.
    if (progressThisSecond_) ticks_ = 0;
    progressThisSecond_ = false;
    Request(window_);
    // Request may have finished or failed the transfer, so the state is checked again.
    if (state_ == kReceiving) NotifyProgress(Percent(), RateFigure());
}

}  // namespace filexfer
