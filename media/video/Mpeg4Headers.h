#pragma once
// The picture sizes that the stream headers (VOL) inside received MPEG-4 bytes announce, read before the
// bytes reach the decoder, so that a peer cannot make it allocate or write for a size we did not expect.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace video {

struct Mpeg4Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Mpeg4Size&, const Mpeg4Size&) = default;
};

// One entry per stream header found, in order; nullopt for a header whose size cannot be read
// (cut short, or not a rectangular picture).
std::vector<std::optional<Mpeg4Size>> FindMpeg4VolSizes(const uint8_t* data, size_t length);

}  // namespace video
