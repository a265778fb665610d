#pragma once
// Cuts the byte stream of the meeting connection, held in a CLoopBuffer, into whole transport frames:
// a little-endian 32-bit length word N, then N bytes (channel, payload length, payload).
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

    explicit FrameParser(CLoopBuffer& ring) : ring_(ring) {}

    // Takes the next whole frame into buffer (kMaxFrame bytes). Its length N; 0 while no whole frame is
    // queued (a length word already taken stays pending); kBadLength for a length word of 1 to 7 or above
    // kMaxFrame. After kBadLength the stream cannot be followed: everything queued is discarded, and so is
    // what arrives later, until Reset. Length words of 0 are skipped.
    int Next(uint8_t* buffer);
    // Forgets a partly received frame (its length word included) so that the next bytes start a frame.
    // Whole frames already queued are kept and still delivered first.
    void Reset();
    uint32_t PendingLength() const;

private:
    int TakeLocked(uint8_t* buffer);

    mutable std::mutex lock_;  // makes the two takes (length word, frame) one step
    CLoopBuffer& ring_;
    uint32_t pending_ = 0;
    bool broken_ = false;
    std::deque<std::vector<uint8_t>> carried_;  // whole frames saved by Reset
};
