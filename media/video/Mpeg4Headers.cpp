/*
 * Scans raw bytes for layer start codes and walks the bit fields behind each one until the width
 * and height are reached. Every read is checked against the end, so a header cut short yields
 * nullopt instead of a guessed size.
 */
#include "video/Mpeg4Headers.h"

namespace video {

namespace {

// Bits from most significant on; reading past the end fails.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t length) : data_(data), bits_(length * 8) {}
    bool Read(int count, uint32_t* out) {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            if (pos_ >= bits_) return false;
            v = v << 1 | ((data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1);
            ++pos_;
        }
        *out = v;
        return true;
    }
    // Works in pieces of 16 bits, so long runs fit Read's 32-bit value: 79 bits go as four times
    // 16, then 15. A count of 0 succeeds.
    bool Skip(int count) {
        uint32_t ignored;
        for (; count > 16; count -= 16)
            if (!Read(16, &ignored)) return false;
        return Read(count, &ignored);
    }

private:
    const uint8_t* data_;
    size_t bits_;
    size_t pos_ = 0;
};

// The video_object_layer header behind its start code.
std::optional<Mpeg4Size> ReadVol(const uint8_t* data, size_t length) {
    BitReader r(data, length);
    uint32_t v = 0, verid = 1;
    if (!r.Skip(1 + 8) || !r.Read(1, &v)) return std::nullopt;  // random access, object type; identifier
    // Without this flag verid stays 1, and the shape test below then skips no extra bits.
    if (v) {
        if (!r.Read(4, &verid) || !r.Skip(3)) return std::nullopt;
    }
    if (!r.Read(4, &v)) return std::nullopt;  // aspect ratio
    if (v == 0xF && !r.Skip(16)) return std::nullopt;
    if (!r.Read(1, &v)) return std::nullopt;  // control parameters
    if (v) {
        if (!r.Skip(3) || !r.Read(1, &v)) return std::nullopt;  // chroma format, low delay; vbv
        if (v && !r.Skip(15 + 1 + 15 + 1 + 15 + 1 + 3 + 11 + 1 + 15 + 1)) return std::nullopt;
    }
    uint32_t shape = 0;
    if (!r.Read(2, &shape)) return std::nullopt;
    if (shape == 3 && verid != 1 && !r.Skip(4)) return std::nullopt;
    uint32_t resolution = 0;
    if (!r.Skip(1) || !r.Read(16, &resolution) || !r.Skip(1) || !r.Read(1, &v)) return std::nullopt;
    if (v) {
        // The field is as wide as the resolution needs, at least one bit: 25 takes 5 bits, 30000
        // takes 15.
        int bits = 1;
        while ((1u << bits) < resolution) ++bits;
        if (!r.Skip(bits)) return std::nullopt;
    }
    if (shape != 0) return std::nullopt;  // only rectangular pictures carry their size
    uint32_t width = 0, height = 0;
    if (!r.Skip(1) || !r.Read(13, &width) || !r.Skip(1) || !r.Read(13, &height)) return std::nullopt;
    return Mpeg4Size{static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace

std::vector<std::optional<Mpeg4Size>> FindMpeg4VolSizes(const uint8_t* data, size_t length) {
    std::vector<std::optional<Mpeg4Size>> sizes;
    for (size_t i = 0; i + 4 <= length; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || (data[i + 3] & 0xF0) != 0x20) continue;
        sizes.push_back(ReadVol(data + i + 4, length - i - 4));
        // With the loop's own step this passes the four start code bytes; the header's bytes are
        // still searched.
        i += 3;
    }
    return sizes;
}

}  // namespace video
