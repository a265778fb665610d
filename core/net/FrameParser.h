#pragma once
// Cuts the byte stream of the meeting connection, held in a CLoopBuffer, into whole transport frames:
// a little-endian 32-bit length word N, then N bytes (channel, payload length, payload). Bytes move from
// the ring in large runs into a staging block, where frames are found and handed out in place.
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "base/LoopBuffer.h"

class FrameParser {
public:
    static constexpr uint32_t kMaxFrame = 32000;
    // The channel and payload length words.
    static constexpr uint32_t kMinFrame = 8;
    static constexpr int kBadLength = -1;
    // Bytes taken from the ring at most per refill.
    static constexpr uint32_t kRefillBytes = 64 * 1024;

    explicit FrameParser(CLoopBuffer& ring);

    // Takes the next whole frame into buffer (kMaxFrame bytes). Its length N; 0 while no whole frame is
    // queued (a length word already taken stays pending); kBadLength for a length word of 1 to 7 or above
    // kMaxFrame. After kBadLength the stream cannot be followed: everything queued is discarded, and so is
    // what arrives later, until Reset. Length words of 0 are skipped.
    int Next(uint8_t* buffer);
    // As Next, without the copy: *frame points at the frame, valid until the next Take or Next (one
    // consumer thread takes frames; Reset may come from any thread).
    int Take(const uint8_t** frame);
    struct Frame {
        const uint8_t* data;
        uint32_t length;
    };
    // As Take for up to max frames at once, in order: the number taken (0 when none), or kBadLength when
    // the first length word due is bad. Every frame stays valid until the next Take or TakeSome.
    int TakeSome(Frame* frames, int max);
    // Forgets a partly received frame (its length word included) so that the next bytes start a frame.
    // Whole frames already queued are kept and still delivered first.
    void Reset();
    // The length of the frame being received (its length word has arrived, its body not yet); else 0.
    uint32_t PendingLength() const;

private:
    // The next whole frames in the staging block, refilling it from the ring as needed.
    int TakeLocked(Frame* frames, int max);
    // Length word at the read position of the staging block; false while fewer than 4 bytes are staged.
    bool PeekWord(uint32_t* word) const;
    void Refill();

    mutable std::mutex lock_;
    CLoopBuffer& ring_;
    // Staged bytes are stage_[head_, tail_); frames handed out lie before head_ and are not moved until
    // the consumer comes back for the next frame.
    std::vector<uint8_t> stage_;
    size_t head_ = 0;
    size_t tail_ = 0;
    bool broken_ = false;
    std::deque<std::vector<uint8_t>> carried_;  // whole frames saved by Reset from the ring
    std::vector<uint8_t> current_;              // the carried frame being handed out
};
