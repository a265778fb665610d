#pragma once
// How one coded screen picture travels: cut into chunks of at most 10,240 bytes, each behind its frame
// header, and put back together on the receiving side with every size, offset and length checked
// before a byte is copied.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/VideoFrameHeader.h"

namespace broadcast {

inline constexpr uint32_t kChunkBytes = 10240;
// The largest desktop a peer may announce: 4096 pixels on a side and no more pixels than 4096 x 2304
// (so 3840 x 2160 fits).
inline constexpr uint32_t kMaxSide = 4096;
inline constexpr uint64_t kMaxPixels = uint64_t{4096} * 2304;

// One chunk of a coded picture: where it lies and whether it ends the picture.
struct ChunkSpan {
    uint32_t offset = 0;
    uint32_t length = 0;
    bool last = false;
};

// The chunks of a coded picture of `total` bytes: full chunks, then the rest (possibly empty) as the
// last one; a picture shorter than a chunk is one last chunk.
std::vector<ChunkSpan> PlanChunks(uint32_t total);

// Header plus chunk bytes, ready for the sink.
void BuildChunk(uint32_t width, uint32_t height, uint32_t total, bool keyFrame, const ChunkSpan& span,
                const uint8_t* coded, std::vector<uint8_t>& out);

// Whether a desktop of that size is one a view will take.
bool IsAcceptedSize(uint32_t width, uint32_t height);

// Puts chunks back into whole coded pictures. Nothing is taken before the first key chunk; a chunk of
// another size starts over for that size; a chunk that does not fit the buffer is dropped.
class ScreenReassembler {
public:
    enum class Outcome { kDropped, kPart, kComplete };
    struct Result {
        Outcome outcome = Outcome::kDropped;
        uint32_t chunkLength = 0;  // what the chunk carried, 0 when dropped
        bool sizeChanged = false;  // the picture size is new with this chunk
    };

    Result Accept(const uint8_t* packet, size_t length);

    // After kComplete: the coded picture (Frame().size() bytes) and its size.
    const std::vector<uint8_t>& Frame() const { return frame_; }
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    bool HaveKey() const { return haveKey_; }
    uint32_t Chunks() const { return chunks_; }
    uint64_t Bytes() const { return bytes_; }

private:
    bool haveKey_ = false;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::vector<uint8_t> buffer_;  // width x height x 3 bytes once a size is known
    std::vector<uint8_t> frame_;
    uint32_t chunks_ = 0;
    uint64_t bytes_ = 0;
};

}  // namespace broadcast
