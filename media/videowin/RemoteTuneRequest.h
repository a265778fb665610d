#pragma once
// The 96-byte request that asks another participant's program to change the size, frame rate and
// quality of its camera video (private meeting command 1081, little-endian).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

struct RemoteTuneRequest {
    static constexpr size_t kSize = 96;
    static constexpr uint32_t kPrivateCode = 1081;

    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t frameRate = 0;  // 1 to 30
    uint32_t quality = 0;    // 3 (best) to 20

    std::array<uint8_t, kSize> ToBytes() const;
    // Nothing for fewer than kSize bytes.
    static std::optional<RemoteTuneRequest> Parse(const uint8_t* data, size_t length);
};
