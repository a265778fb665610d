#pragma once
// Carries a looping buffer's stream between the buffer's rate and the rate a device runs at, for devices
// that refuse the buffer's rate: speexdsp's resampler converts, and the buffer's cursor still moves (and
// its notifications still fire) at the buffer's own rate.
#include <cstdint>
#include <vector>

#include "audio/CursorRing.h"
#include "sys/Export.h"

struct SpeexResamplerState_;

namespace plat::audio {

class PLATFORM_API RateAdapter {
public:
    // 16-bit interleaved samples of `channels` channels, for one direction (playing: ring to device;
    // capturing: device to ring). Ok() is false when the resampler cannot start.
    RateAdapter(int channels, int ringRate, int deviceRate, bool capturing);
    ~RateAdapter();
    RateAdapter(const RateAdapter&) = delete;
    RateAdapter& operator=(const RateAdapter&) = delete;
    bool Ok() const { return state_ != nullptr; }

    // Fills `frames` device-rate frames: plays the ring on in small steps and converts what it played.
    void Play(CursorRing& ring, int16_t* out, uint32_t frames);
    // Converts `frames` device-rate frames (null: silence) and captures the result into the ring.
    void Capture(CursorRing& ring, const int16_t* in, uint32_t frames);

private:
    // Converts `frames` frames of the direction's input rate and appends them to `out`.
    void Convert(const int16_t* in, uint32_t frames, std::vector<int16_t>& out);

    SpeexResamplerState_* state_ = nullptr;
    int channels_;
    int inRate_;
    int outRate_;
    std::vector<int16_t> pending_;  // converted for the device, not yet handed over
    std::vector<int16_t> step_;
    std::vector<int16_t> converted_;
};

}  // namespace plat::audio
