#pragma once
// What sound streams read from and capture buffers write to: a SoundSource fills playout segments, a
// SoundSink takes captured bytes. Both return 0 or an error code.
#include <cstdint>

#include "audio/SoundDevice.h"

class SoundSource {
public:
    virtual ~SoundSource() = default;
    // Fills buffer with up to size bytes; *read says how many.
    virtual int Read(uint8_t* buffer, uint32_t size, uint32_t* read) = 0;
    virtual int Reset() = 0;
    virtual plat::audio::PcmFormat GetFormat() const = 0;
};

class SoundSink {
public:
    virtual ~SoundSink() = default;
    virtual int Write(uint32_t length, const uint8_t* data, uint32_t* written) = 0;
    virtual plat::audio::PcmFormat GetFormat() const = 0;
};

// Result codes of the sound wrappers.
namespace sound {
constexpr int kOk = 0;
constexpr int kNothing = 1;  // no buffer, no sink or nothing to read
constexpr int kNotInitialized = -2;
constexpr int kInvalidArg = -3;
constexpr int kUnexpected = -4;
constexpr int kDeviceFailed = -5;
}  // namespace sound
