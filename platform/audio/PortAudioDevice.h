#pragma once
// The sound device over PortAudio's ALSA host API (ALSA's plug layer converts 11,025 Hz where the
// card cannot take it, and the pulse and pipewire plugins work); the JACK host API when only JACK is there.
// A device that refuses the buffer's rate runs at its own, with speexdsp's resampler in between.
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundDevice.h"

namespace plat::audio {

class PLATFORM_API PortAudioDevice final : public SoundDevice {
public:
    // Null when PortAudio cannot start or finds no device at all.
    static std::shared_ptr<PortAudioDevice> Open();
    ~PortAudioDevice() override;

    std::unique_ptr<OutputBuffer> CreateOutput(const PcmFormat& format, uint32_t bytes) override;
    std::unique_ptr<CaptureBuffer> CreateCapture(const PcmFormat& format, uint32_t bytes) override;
    std::vector<std::string> CaptureDeviceNames() override;

private:
    PortAudioDevice() = default;
};

}  // namespace plat::audio
