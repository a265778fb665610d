/*
 * Converts interleaved 16-bit audio between a ring's rate and a device's rate with one resampler,
 * whose filter history carries over from call to call. Playing pulls small steps from the ring,
 * converts them into pending_ and hands over exactly the frames asked for. Capturing converts a
 * block and pushes all of it into the ring. Both use state_ unchecked, so Ok() must be true first.
 */
#include "audio/RateAdapter.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cstring>

namespace plat::audio {

namespace {

// The ring moves in steps of this many frames while playing (1.5 ms at 11,025 Hz), far finer than a
// segment, so the notifications keep their cadence.
constexpr uint32_t kStepFrames = 16;

}  // namespace

RateAdapter::RateAdapter(int channels, int ringRate, int deviceRate, bool capturing)
    : channels_(channels),
      inRate_(capturing ? deviceRate : ringRate),
      outRate_(capturing ? ringRate : deviceRate) {
    if (channels <= 0 || ringRate <= 0 || deviceRate <= 0) return;
    int err = 0;
    state_ = speex_resampler_init(static_cast<spx_uint32_t>(channels), static_cast<spx_uint32_t>(inRate_),
                                  static_cast<spx_uint32_t>(outRate_), SPEEX_RESAMPLER_QUALITY_VOIP, &err);
    if (err != RESAMPLER_ERR_SUCCESS && state_) {
        speex_resampler_destroy(state_);
        state_ = nullptr;
    }
    // Drops the zeros the filter would put out first, so the stream does not open with its delay.
    if (state_) speex_resampler_skip_zeros(state_);
}

RateAdapter::~RateAdapter() {
    if (state_) speex_resampler_destroy(state_);
}

void RateAdapter::Convert(const int16_t* in, uint32_t frames, std::vector<int16_t>& out) {
    const auto channels = static_cast<uint32_t>(channels_);
    // Room for every output frame these input frames can make, and a few the filter may release.
    const uint32_t room =
        static_cast<uint32_t>(static_cast<uint64_t>(frames) * static_cast<uint64_t>(outRate_) /
                              static_cast<uint64_t>(inRate_)) +
        8;
    // The room is in frames: 16 frames from 11,025 to 48,000 Hz give 69 + 8 = 77.
    converted_.resize(static_cast<size_t>(room) * channels);
    while (frames > 0) {
        spx_uint32_t inLen = frames;
        spx_uint32_t outLen = room;
        // Both lengths go in as limits and come back as frames per channel used and made.
        speex_resampler_process_interleaved_int(state_, in, &inLen, converted_.data(), &outLen);
        out.insert(out.end(), converted_.begin(), converted_.begin() + static_cast<long>(outLen * channels));
        // With no progress either way the loop would never end, so the remaining input is dropped.
        if (inLen == 0 && outLen == 0) break;
        in += static_cast<size_t>(inLen) * channels;
        frames -= inLen;
    }
}

void RateAdapter::Play(CursorRing& ring, int16_t* out, uint32_t frames) {
    const auto channels = static_cast<uint32_t>(channels_);
    const size_t want = static_cast<size_t>(frames) * channels;
    step_.resize(static_cast<size_t>(kStepFrames) * channels);
    // Surplus stays for the next call: 480 frames at 48,000 Hz take about seven steps of 69 or 70
    // frames from an 11,025 Hz ring.
    while (pending_.size() < want) {
        ring.Play(reinterpret_cast<uint8_t*>(step_.data()),
                  static_cast<uint32_t>(step_.size() * sizeof(int16_t)));
        Convert(step_.data(), kStepFrames, pending_);
    }
    std::copy_n(pending_.begin(), want, out);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(want));
}

void RateAdapter::Capture(CursorRing& ring, const int16_t* in, uint32_t frames) {
    std::vector<int16_t> silence;
    // Silence takes the same way as sound, so the filter and the ring keep moving with time.
    if (!in) {
        silence.assign(static_cast<size_t>(frames) * static_cast<uint32_t>(channels_), 0);
        in = silence.data();
    }
    pending_.clear();
    Convert(in, frames, pending_);
    if (!pending_.empty())
        ring.Capture(reinterpret_cast<const uint8_t*>(pending_.data()),
                     static_cast<uint32_t>(pending_.size() * sizeof(int16_t)));
}

}  // namespace plat::audio
