#pragma once
// The 22-byte little-endian header in front of the coded bytes of every video packet, and the checks a
// received packet must pass before its bytes are used.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace video {

struct VideoFrameHeader {
    static constexpr size_t kSize = 22;
    // A camera or media-file packet carries one whole coded frame of at most this many bytes.
    static constexpr uint32_t kMaxCodedBytes = 31942;

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t length = 0;       // coded bytes behind the header in this packet
    uint32_t totalLength = 0;  // screen chunks: coded bytes of the whole frame; else 0
    uint32_t offset = 0;       // screen chunks: where this packet's bytes lie in the frame; else 0
    uint8_t keyFrame = 0;
    uint8_t lastChunk = 0;

    void Write(uint8_t* out) const;
    // The header at the front of a packet; nullopt when the packet is shorter than the header or the
    // coded length it announces runs past the packet's end.
    static std::optional<VideoFrameHeader> Parse(const uint8_t* packet, size_t length);
};

}  // namespace video
