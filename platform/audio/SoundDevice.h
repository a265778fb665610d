#pragma once
// The sound-device layer the audio engine is written against: looping output and capture buffers with
// cursors and position notifications, made by a device (PortAudio over ALSA, or the clock-paced virtual
// device that PARLEVO_AUDIO=virtual selects).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sys/Export.h"
#include "sys/Sync.h"

namespace plat::audio {

// Linear PCM, interleaved, little-endian.
struct PLATFORM_API PcmFormat {
    int channels = 1;
    int samplesPerSecond = 11025;
    int bitsPerSample = 16;
    int BlockAlign() const { return channels * (bitsPerSample / 8); }
    int BytesPerSecond() const { return samplesPerSecond * BlockAlign(); }
};

// A looping output buffer: the device plays it from the play cursor on and signals the event each time
// play passes one of the notification positions.
class PLATFORM_API OutputBuffer {
public:
    virtual ~OutputBuffer() = default;
    virtual uint32_t Size() const = 0;
    virtual void SetNotifications(const std::vector<uint32_t>& positions, Event* event) = 0;
    // The play cursor and the write cursor: bytes from play up to write are committed to the device.
    virtual void GetCursors(uint32_t* play, uint32_t* write) = 0;
    // Bytes played since the buffer was made, every round of the loop counted.
    virtual uint64_t PlayedBytes() const = 0;
    // Copies into the buffer at offset; offset + length must not pass the end.
    virtual bool WriteAt(uint32_t offset, const uint8_t* data, uint32_t length) = 0;
    virtual bool Play() = 0;
    virtual void Stop() = 0;
    // Whether the device took the buffer's memory away; Restore gives it back (contents undefined).
    virtual bool IsLost() const { return false; }
    virtual bool Restore() { return true; }
};

// A looping capture buffer: the device fills it from the capture cursor on and signals the event each time
// capture passes one of the notification positions.
class PLATFORM_API CaptureBuffer {
public:
    virtual ~CaptureBuffer() = default;
    virtual uint32_t Size() const = 0;
    virtual void SetNotifications(const std::vector<uint32_t>& positions, Event* event) = 0;
    // Everything before this offset (since the last read) is captured and safe to read.
    virtual uint32_t ReadPosition() = 0;
    virtual bool ReadAt(uint32_t offset, uint8_t* out, uint32_t length) = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
};

class PLATFORM_API SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Null when the device cannot play or capture in that format.
    virtual std::unique_ptr<OutputBuffer> CreateOutput(const PcmFormat& format, uint32_t bytes) = 0;
    virtual std::unique_ptr<CaptureBuffer> CreateCapture(const PcmFormat& format, uint32_t bytes) = 0;
    // Names of the capture devices, in the order the system lists them.
    virtual std::vector<std::string> CaptureDeviceNames() = 0;
};

// The device the program uses: the virtual one when PARLEVO_AUDIO is "virtual" (fed and tapped as
// PARLEVO_AUDIO_CAPTURE and PARLEVO_AUDIO_PLAYOUT say), else PortAudio; null when neither opens.
PLATFORM_API std::shared_ptr<SoundDevice> OpenDefaultSoundDevice();

}  // namespace plat::audio
