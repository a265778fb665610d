/*
 * Converts the tuning request to and from its wire form: height first, then width, frame rate and
 * quality, each a 32-bit number.
 */
#include "videowin/RemoteTuneRequest.h"

namespace {

void PutU32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* at) {
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

}  // namespace

std::array<uint8_t, RemoteTuneRequest::kSize> RemoteTuneRequest::ToBytes() const {
    // The braces zero the block, so bytes 16 to 95 go out as zeros.
    std::array<uint8_t, kSize> out{};
    PutU32(&out[0], height);
    PutU32(&out[4], width);
    PutU32(&out[8], frameRate);
    PutU32(&out[12], quality);
    return out;
}

std::optional<RemoteTuneRequest> RemoteTuneRequest::Parse(const uint8_t* data, size_t length) {
    if (!data || length < kSize) return std::nullopt;
    // Values are taken as they come; the ranges are not checked here.
    return RemoteTuneRequest{GetU32(data), GetU32(data + 4), GetU32(data + 8), GetU32(data + 12)};
}
