// Received screen-broadcast chunks: the input is a run of chunks, each behind a two-byte little-endian
// length, handed to one reassembler in order. Every completed picture must lie inside the buffer its
// announced size allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ScreenChunks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    broadcast::ScreenReassembler reassembler;
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = data[at] | size_t(data[at + 1]) << 8;
        at += 2;
        const size_t take = length < size - at ? length : size - at;
        const auto result = reassembler.Accept(data + at, take);
        at += take;
        if (result.outcome == broadcast::ScreenReassembler::Outcome::kDropped) continue;
        const uint64_t cap = uint64_t{reassembler.Width()} * reassembler.Height() * 3;
        if (!broadcast::IsAcceptedSize(reassembler.Width(), reassembler.Height())) std::abort();
        if (result.outcome == broadcast::ScreenReassembler::Outcome::kComplete &&
            reassembler.Frame().size() > cap)
            std::abort();
    }
    return 0;
}
