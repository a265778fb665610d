/*
 * Packs a remote tuning request into its fixed-size message and back, and turns a received one
 * into a plan of camera changes. Quality and frame rate are judged separately, so a bad rate does
 * not hold back a good quality, while width and height are taken together or not at all.
 */
#include "meeting/RemoteTune.h"

#include <algorithm>

#include "base/ByteOrder.h"

std::array<uint8_t, RemoteTuneRequest::kSize> RemoteTuneRequest::ToBytes() const {
    std::array<uint8_t, kSize> out{};
    PutLE32(&out[0], height);
    PutLE32(&out[4], width);
    PutLE32(&out[8], frameRate);
    PutLE32(&out[12], quality);
    return out;
}

std::optional<RemoteTuneRequest> RemoteTuneRequest::Read(const uint8_t* data, size_t length) {
    // Longer input is accepted; the bytes after the four words are not looked at.
    if (!data || length < kSize) return std::nullopt;
    RemoteTuneRequest r;
    r.height = GetLE32(data);
    r.width = GetLE32(data + 4);
    r.frameRate = GetLE32(data + 8);
    r.quality = GetLE32(data + 12);
    return r;
}

bool MayRemoteTune(uint32_t sender, uint32_t chairman, uint32_t mainPlace) {
    return sender != 0 && (sender == chairman || sender == mainPlace);
}

namespace {

// Compared as unsigned before the cast, so 0xFFFFFFFF is refused as too large instead of becoming
// -1; low must not be negative.
std::optional<int> InRange(uint32_t value, int low, int high) {
    if (value < static_cast<uint32_t>(low) || value > static_cast<uint32_t>(high)) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

RemoteTunePlan PlanRemoteTune(const RemoteTuneRequest& request, const RemoteTuneSettings& now,
                              const std::vector<std::pair<int, int>>& offeredSizes) {
    using R = RemoteTuneRequest;
    RemoteTunePlan plan;
    if (auto q = InRange(request.quality, R::kMinQuality, R::kMaxQuality); q && *q != now.quality)
        plan.quality = q;
    if (auto f = InRange(request.frameRate, R::kMinRate, R::kMaxRate); f && *f != now.frameRate)
        plan.frameRate = f;
    const auto w = InRange(request.width, 1, R::kMaxSide), h = InRange(request.height, 1, R::kMaxSide);
    // With 640x480 now, a request for 640x360 leaves size empty because the width is the same.
    if (w && h && *w != now.width &&
        std::find(offeredSizes.begin(), offeredSizes.end(), std::make_pair(*w, *h)) != offeredSizes.end())
        plan.size = std::make_pair(*w, *h);
    return plan;
}
