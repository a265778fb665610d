/*
 * Writes and reads the packet header field by field at fixed offsets, so neither struct padding
 * nor the machine's byte order reaches the wire. Write needs kSize writable bytes at out.
 */
#include "video/VideoFrameHeader.h"

#include "base/ByteOrder.h"

namespace video {

void VideoFrameHeader::Write(uint8_t* out) const {
    PutLE32(out, width);
    PutLE32(out + 4, height);
    PutLE32(out + 8, length);
    PutLE32(out + 12, totalLength);
    PutLE32(out + 16, offset);
    out[20] = keyFrame;
    out[21] = lastChunk;
}

std::optional<VideoFrameHeader> VideoFrameHeader::Parse(const uint8_t* packet, size_t length) {
    if (!packet || length < kSize) return std::nullopt;
    VideoFrameHeader h;
    h.width = GetLE32(packet);
    h.height = GetLE32(packet + 4);
    h.length = GetLE32(packet + 8);
    h.totalLength = GetLE32(packet + 12);
    h.offset = GetLE32(packet + 16);
    h.keyFrame = packet[20];
    h.lastChunk = packet[21];
    // The subtraction cannot wrap after the check above. A 100-byte packet may announce up to 78
    // bytes; surplus bytes at the end are accepted.
    if (h.length > length - kSize) return std::nullopt;
    return h;
}

}  // namespace video
