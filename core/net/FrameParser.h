#pragma once
// Cuts the byte stream of the meeting connection into whole transport frames: a little-endian 32-bit
// length word N, then N bytes (channel, payload length, payload). The stream is received straight into the
// parser's own ring (one writing thread), where frames are found and handed out in place (one reading
// thread).
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/SpscByteRing.h"

class FrameParser {
public:
    static constexpr uint32_t kMaxFrame = 32000;
    // The channel and payload length words.
    static constexpr uint32_t kMinFrame = 8;
    static constexpr int kBadLength = -1;
    // The smallest ring: a partial frame of the largest size beside as much again of whole frames.
    static constexpr size_t kMinRingBytes = 2 * (kMaxFrame + 4);

    // ringBytes is rounded up to a power of two, at least kMinRingBytes.
    explicit FrameParser(size_t ringBytes = kMinRingBytes);

    // Writer thread: the free room in one piece where the next received bytes go (empty while the ring is
    // full), and the publication of the first n bytes written there.
    SpscByteRing::Span WriteSpace() const { return ring_.WriteSpan(); }
    void Commit(size_t n) { ring_.Commit(n); }
    // Writer thread: copies the bytes in; false (nothing written) when they do not fit.
    bool Write(const void* data, size_t length) { return ring_.Write(data, length); }

    // Reader thread. Takes the next whole frame into buffer (kMaxFrame bytes). Its length N; 0 while no
    // whole frame is queued (a length word already taken stays pending); kBadLength for a length word of 1
    // to 7 or above kMaxFrame. After kBadLength the stream cannot be followed: everything queued is
    // discarded, and so is what arrives later, until Reset. Length words of 0 are skipped.
    int Next(uint8_t* buffer);
    // As Next, without the copy: *frame points at the frame, valid until the next Take or Next.
    int Take(const uint8_t** frame);
    struct Frame {
        const uint8_t* data;
        uint32_t length;
    };
    // As Take for up to max frames at once, in order: the number taken (0 when none), or kBadLength when
    // the first length word due is bad. Every frame stays valid until the next Take or TakeSome.
    int TakeSome(Frame* frames, int max);

    // Writer thread, between writes: forgets a partly received frame (its length word included) so that
    // the next bytes start a frame. Whole frames already queued are kept and still delivered first.
    void Reset();
    // The length of the frame being received (its length word has arrived, its body not yet); else 0.
    uint32_t PendingLength() const;
    // Received bytes not yet handed out as frames (any thread: a snapshot).
    size_t Backlog() const;
    size_t Capacity() const { return ring_.Capacity(); }
    // Bytes received since construction (changes whenever bytes arrive).
    size_t Written() const { return ring_.Written(); }

private:
    int TakeLocked(Frame* frames, int max);
    // Offset from the ring's front just past the last whole frame found from offset at on; the walk stops
    // at a partial frame or a bad length word.
    size_t WholeFramesEnd(size_t at, size_t queued) const;
    uint32_t WordAt(size_t offset) const;

    // Held by the reader while it takes frames and by Reset and the other readers of the parse state, never
    // by the writer's Commit.
    mutable std::mutex lock_;
    SpscByteRing ring_;
    // Bytes at the front of the ring handed out as frames by the last take, still in the reader's use.
    size_t handed_ = 0;
    bool broken_ = false;
    // A frame that wraps around the end of the ring is handed out from here (at most one per take).
    std::vector<uint8_t> wrapped_;
};
