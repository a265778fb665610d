#pragma once
// 16-bit PCM WAV files: whole-file reading, and a writer that streams samples and fixes the header's sizes
// when it is closed.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/SoundDevice.h"

namespace plat::audio {

struct PLATFORM_API WavData {
    PcmFormat format;
    std::vector<int16_t> samples;  // interleaved
};

// The samples of a 16-bit PCM WAV file; nullopt (with a reason) when it is missing or of another kind.
PLATFORM_API std::optional<WavData> ReadWav(const std::string& path, std::string* error = nullptr);

class PLATFORM_API WavWriter {
public:
    WavWriter(const std::string& path, const PcmFormat& format);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    bool IsOpen() const { return file_ != nullptr; }
    void Write(const int16_t* samples, size_t count);
    void Close();

private:
    void WriteHeader();

    std::mutex lock_;
    std::FILE* file_ = nullptr;
    PcmFormat format_;
    uint64_t dataBytes_ = 0;
};

}  // namespace plat::audio
