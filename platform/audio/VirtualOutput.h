#pragma once
// The virtual sound output, chosen by PARLEVO_AUDIO=virtual on machines without a sound card: it takes
// a PCM format like a real output and plays to nowhere.
#include <cstdint>

#include "sys/Export.h"

namespace plat::audio {

// True when PARLEVO_AUDIO is "virtual".
PLATFORM_API bool VirtualDevicesChosen();

struct PcmFormat {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
};

class PLATFORM_API VirtualOutput {
public:
    // Opens with a format of 1 or 2 channels, 8,000 to 48,000 Hz, 8 or 16 bits; false otherwise.
    bool Open(const PcmFormat& format);
    void Close() { open_ = false; }
    bool IsOpen() const { return open_; }
    const PcmFormat& Format() const { return format_; }
    // Takes PCM of the open format and drops it; the bytes taken (0 when closed).
    uint32_t Write(const uint8_t* data, uint32_t length) const { return open_ && data ? length : 0; }

private:
    bool open_ = false;
    PcmFormat format_;
};

}  // namespace plat::audio
