#pragma once
// A remote tuning request (private meeting command 1081) and what of it the own camera carries out: a
// request counts only from the meeting's chairman or the main place, and only its values in range.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct RemoteTuneRequest {
    static constexpr size_t kSize = 96;  // four u32 and 80 zero bytes
    static constexpr uint32_t kPrivateCode = 1081;
    static constexpr uint32_t kMaxSide = 2000;
    static constexpr int kMinRate = 1, kMaxRate = 30;
    static constexpr int kMinQuality = 3, kMaxQuality = 20;

    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t frameRate = 0;
    uint32_t quality = 0;

    // Little-endian, the 80 bytes after the four words zero.
    std::array<uint8_t, kSize> ToBytes() const;
    // Nothing when fewer than kSize bytes came.
    static std::optional<RemoteTuneRequest> Read(const uint8_t* data, size_t length);
};

// The camera settings a request is weighed against.
struct RemoteTuneSettings {
    int width = 0;
    int height = 0;
    int frameRate = 0;
    int quality = 0;
};

// What is to change; an empty field stays as it is.
struct RemoteTunePlan {
    std::optional<int> quality;
    std::optional<int> frameRate;
    std::optional<std::pair<int, int>> size;  // width, height
};

// Whether sender may tune the own camera: it is the chairman or holds the main place (0 is nobody).
bool MayRemoteTune(uint32_t sender, uint32_t chairman, uint32_t mainPlace);

// Quality and rate in range and other than now; a size only when its width differs from now, neither
// side is 0 or above kMaxSide, and the camera offers exactly that size.
RemoteTunePlan PlanRemoteTune(const RemoteTuneRequest& request, const RemoteTuneSettings& now,
                              const std::vector<std::pair<int, int>>& offeredSizes);
