/*
 * Picks the sound device at run time from environment variables, falling back to real hardware.
 */
#include "audio/SoundDevice.h"

#include <cstdlib>
#include <cstring>

#include "audio/PortAudioDevice.h"
#include "audio/VirtualSoundDevice.h"

namespace plat::audio {

std::shared_ptr<SoundDevice> OpenDefaultSoundDevice() {
    const char* choice = std::getenv("PARLEVO_AUDIO");
    if (choice && std::strcmp(choice, "virtual") == 0) {
        const char* in = std::getenv("PARLEVO_AUDIO_CAPTURE");
        const char* out = std::getenv("PARLEVO_AUDIO_PLAYOUT");
        VirtualSoundDevice::Feed feed = VirtualSoundDevice::Silence();
        // Only the exact word "tone" makes a tone; other non-empty text is a file path.
        if (in && std::strcmp(in, "tone") == 0)
            feed = VirtualSoundDevice::Tone(440, 8000, 11025);
        else if (in && *in)
            feed = VirtualSoundDevice::WavFile(in);
        VirtualSoundDevice::Tap tap;
        // The recorder's format is fixed here at PcmFormat's defaults, before an output buffer
        // exists.
        if (out && *out) tap = VirtualSoundDevice::WavRecorder(out, PcmFormat{});
        return std::make_shared<VirtualSoundDevice>(std::move(feed), std::move(tap));
    }
    return PortAudioDevice::Open();
}

}  // namespace plat::audio
