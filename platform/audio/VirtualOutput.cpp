/*
 * Detects the environment switch for virtual audio and checks the format given to an output
 * without hardware.
 */
#include "audio/VirtualOutput.h"

#include <cstdlib>
#include <cstring>

namespace plat::audio {

bool VirtualDevicesChosen() {
    const char* chosen = std::getenv("PARLEVO_AUDIO");
    return chosen && std::strcmp(chosen, "virtual") == 0;
}

bool VirtualOutput::Open(const PcmFormat& format) {
    const bool valid = (format.channels == 1 || format.channels == 2) && format.sampleRate >= 8000 &&
                       format.sampleRate <= 48000 && (format.bitsPerSample == 8 || format.bitsPerSample == 16);
    // A refused format leaves the earlier format and open state as they were.
    if (!valid) return false;
    format_ = format;
    open_ = true;
    return true;
}

}  // namespace plat::audio
