// Arbitrary byte streams, cut at arbitrary points, through the frame parser: it must give back exactly the
// frames that a plain walk of the stream finds, in order, and nothing after an impossible length word until
// the connection starts over; nothing may read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "net/FrameParser.h"

namespace {

// The reference: walks the bytes written so far, one frame at a time, independently of the ring.
struct Walk {
    std::vector<uint8_t> tail;  // bytes of the frame being received, its length word included
    bool broken = false;
    std::deque<std::vector<uint8_t>> expected;

    void Feed(const uint8_t* p, size_t n) {
        if (broken) return;
        tail.insert(tail.end(), p, p + n);
        size_t at = 0;
        while (tail.size() - at >= 4) {
            uint32_t word = 0;
            for (int i = 0; i < 4; ++i) word |= uint32_t{tail[at + i]} << (8 * i);
            if (word == 0) {
                at += 4;
                continue;
            }
            if (word < FrameParser::kMinFrame || word > FrameParser::kMaxFrame) {
                broken = true;
                tail.clear();
                return;
            }
            if (tail.size() - at - 4 < word) break;
            expected.emplace_back(tail.begin() + static_cast<long>(at + 4),
                                  tail.begin() + static_cast<long>(at + 4 + word));
            at += 4 + word;
        }
        tail.erase(tail.begin(), tail.begin() + static_cast<long>(at));
    }
    void Reset() {
        tail.clear();
        broken = false;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte seeds the cut points; the rest is the stream.
    uint32_t seed = data[0] * 2654435761u + 1;
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;
    // The smallest ring, so that frames wrap around its end often.
    FrameParser parser(FrameParser::kMinRingBytes);
    Walk walk;
    std::vector<uint8_t> buffer(FrameParser::kMaxFrame);
    size_t pos = 0;
    while (pos < length) {
        seed = seed * 1103515245u + 12345u;
        size_t cut = 1 + (seed >> 16) % 97;
        if (cut > length - pos) cut = length - pos;
        // Drained, the ring holds at most a partial frame: a cut always fits.
        if (!parser.Write(stream + pos, cut)) __builtin_trap();
        const bool wasBroken = walk.broken;
        walk.Feed(stream + pos, cut);
        pos += cut;
        bool sawBad = false;
        for (;;) {
            int n = parser.Next(buffer.data());
            if (n == FrameParser::kBadLength) {
                sawBad = true;
                continue;
            }
            if (n == 0) break;
            if (walk.expected.empty()) __builtin_trap();
            const std::vector<uint8_t>& want = walk.expected.front();
            if (static_cast<size_t>(n) != want.size() ||
                std::memcmp(buffer.data(), want.data(), want.size()) != 0)
                __builtin_trap();
            walk.expected.pop_front();
        }
        // Every whole frame before the break is out; the break is reported when the walk found one.
        if (!walk.expected.empty()) __builtin_trap();
        if (sawBad != (walk.broken && !wasBroken)) __builtin_trap();
        // Now and then the connection starts over.
        if ((seed & 0xff) == 7) {
            parser.Reset();
            walk.Reset();
        }
    }
    return 0;
}
