/*
 * Cuts coded pictures into chunks and rebuilds them from received packets. The sender calls
 * PlanChunks once for a picture and BuildChunk for each span; the receiver feeds its packets to a
 * ScreenReassembler, which keeps the size, the partial picture and the key state between calls. A
 * finished picture is copied to frame_, so later chunks do not disturb it until the next one
 * completes.
 */
#include "ScreenChunks.h"

#include <cstring>

namespace broadcast {

// 25,000 bytes give spans of 10,240, 10,240 and 4,520; exactly 20,480 give two full spans and an
// empty last one, which still carries the end flag.
std::vector<ChunkSpan> PlanChunks(uint32_t total) {
    std::vector<ChunkSpan> spans;
    const uint32_t full = total / kChunkBytes;
    if (full == 0) {
        spans.push_back({0, total, true});
        return spans;
    }
    for (uint32_t i = 0; i < full; ++i) spans.push_back({i * kChunkBytes, kChunkBytes, false});
    spans.push_back({full * kChunkBytes, total % kChunkBytes, true});
    return spans;
}

void BuildChunk(uint32_t width, uint32_t height, uint32_t total, bool keyFrame, const ChunkSpan& span,
                const uint8_t* coded, std::vector<uint8_t>& out) {
    out.resize(video::VideoFrameHeader::kSize + span.length);
    video::VideoFrameHeader header;
    header.width = width;
    header.height = height;
    header.length = span.length;
    header.totalLength = total;
    header.offset = span.offset;
    header.keyFrame = keyFrame ? 1 : 0;
    header.lastChunk = span.last ? 1 : 0;
    header.Write(out.data());
    if (span.length)
        std::memcpy(out.data() + video::VideoFrameHeader::kSize, coded + span.offset, span.length);
}

bool IsAcceptedSize(uint32_t width, uint32_t height) {
    // 4096 x 4096 passes the side limits but has 16,777,216 pixels, over the limit of 9,437,184.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           uint64_t{width} * height <= kMaxPixels;
}

ScreenReassembler::Result ScreenReassembler::Accept(const uint8_t* packet, size_t length) {
    Result result;
    const auto header = video::VideoFrameHeader::Parse(packet, length);
    if (!header) return result;
    if (!header->keyFrame && !haveKey_) return result;
    // The size is checked before anything is sized from it.
    if (!IsAcceptedSize(header->width, header->height)) return result;
    // Set only after the size check, so a key chunk of a refused size does not open the stream.
    if (header->keyFrame) haveKey_ = true;
    if (header->width != width_ || header->height != height_) {
        width_ = header->width;
        height_ = header->height;
        buffer_.assign(size_t{width_} * height_ * 3, 0);
        chunks_ = 0;
        bytes_ = 0;
        // Reported even if the chunk itself is dropped below, so callers must look at sizeChanged
        // apart from outcome.
        result.sizeChanged = true;
    }
    // The 64-bit sum cannot wrap, so the two tests together keep the copy inside buffer_.
    const uint64_t end = uint64_t{header->offset} + header->length;
    if (header->totalLength > buffer_.size() || end > header->totalLength) {
        return result;
    }
    if (header->length)
        std::memcpy(buffer_.data() + header->offset, packet + video::VideoFrameHeader::kSize, header->length);
    ++chunks_;
    bytes_ += header->length;
    result.chunkLength = header->length;
    if (!header->lastChunk) {
        result.outcome = Outcome::kPart;
        return result;
    }
    frame_.assign(buffer_.begin(), buffer_.begin() + header->totalLength);
    chunks_ = 0;
    bytes_ = 0;
    result.outcome = Outcome::kComplete;
    return result;
}

}  // namespace broadcast
