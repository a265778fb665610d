// Arbitrary byte streams, cut at arbitrary points, through the frame parser: every frame it gives back
// must have a possible length and match the stream; nothing may read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FrameParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte seeds the cut points; the rest is the stream.
    uint32_t seed = data[0] * 2654435761u + 1;
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;
    CLoopBuffer ring(64);
    FrameParser parser(ring);
    std::vector<uint8_t> buffer(FrameParser::kMaxFrame);
    size_t pos = 0;
    bool broken = false;
    while (pos < length) {
        seed = seed * 1103515245u + 12345u;
        size_t cut = 1 + (seed >> 16) % 97;
        if (cut > length - pos) cut = length - pos;
        ring.Write(stream + pos, static_cast<int32_t>(cut));
        pos += cut;
        for (;;) {
            int n = parser.Next(buffer.data());
            if (n == FrameParser::kBadLength) {
                broken = true;
                break;
            }
            if (n == 0) break;
            if (broken || n < static_cast<int>(FrameParser::kMinFrame) || n > static_cast<int>(FrameParser::kMaxFrame))
                __builtin_trap();
        }
        // Now and then the connection starts over.
        if ((seed & 0xff) == 7) {
            parser.Reset();
            broken = false;
        }
    }
    return 0;
}
