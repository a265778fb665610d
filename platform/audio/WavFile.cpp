/*
 * Reads and writes 16-bit PCM WAV files, assembling numbers byte by byte so that the host's byte
 * order does not matter. Reading loads the whole file, walks its chunks and returns at the first
 * data chunk, which must follow the format chunk. Writing puts down a provisional header, appends
 * samples while counting their bytes, and rewrites the header on closing. One lock covers writing
 * and closing.
 */
#include "audio/WavFile.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace plat::audio {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
uint32_t Get32(const uint8_t* p) {
    // The top byte is widened to unsigned first, since shifting it as an int could reach the sign
    // bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

std::optional<WavData> ReadWav(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    // The comma runs Fail for its message, then returns nullopt.
    if (!in) return Fail(error, "cannot open " + path), std::nullopt;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return Fail(error, "not a WAV file"), std::nullopt;
    WavData wav;
    bool haveFormat = false;
    size_t at = 12;
    // The first test guards the unsigned subtraction, as a missing pad byte can leave at one past
    // the end.
    while (at <= bytes.size() && bytes.size() - at >= 8) {
        const uint8_t* chunk = bytes.data() + at;
        const uint32_t length = Get32(chunk + 4);
        if (length > bytes.size() - at - 8) return Fail(error, "truncated chunk"), std::nullopt;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Offsets count from the chunk's start, so its 8-byte header comes first: format tag
            // at 8, channels at 10, rate at 12, bits at 22.
            if (length < 16 || Get16(chunk + 8) != 1) return Fail(error, "not PCM"), std::nullopt;
            wav.format.channels = Get16(chunk + 10);
            wav.format.samplesPerSecond = static_cast<int>(Get32(chunk + 12));
            wav.format.bitsPerSample = Get16(chunk + 22);
            if (wav.format.bitsPerSample != 16 || wav.format.channels < 1)
                return Fail(error, "not 16-bit PCM"), std::nullopt;
            if (wav.format.samplesPerSecond < 1000 || wav.format.samplesPerSecond > 192000)
                return Fail(error, "unusable sample rate"), std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return Fail(error, "data before format"), std::nullopt;
            // An odd last byte is dropped: 7 bytes give 3 samples.
            wav.samples.resize(length / 2);
            for (size_t i = 0; i < wav.samples.size(); ++i)
                wav.samples[i] = static_cast<int16_t>(Get16(chunk + 8 + 2 * i));
            return wav;
        }
        // An odd last chunk may lack its pad byte: the loop condition then ends the walk.
        at += 8 + size_t{length} + (length & 1);
    }
    return Fail(error, "no data chunk"), std::nullopt;
}

WavWriter::WavWriter(const std::string& path, const PcmFormat& format) : format_(format) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_) WriteHeader();
}

WavWriter::~WavWriter() {
    Close();
}

// Needs an open file, and lock_ once the writer is shared. The header is 44 bytes each time, so
// rewriting it leaves the samples alone. The first size leaves out the 8 bytes before its end:
// 1000 samples give 2000 data bytes and a first size of 2036.
void WavWriter::WriteHeader() {
    std::vector<uint8_t> h;
    const uint32_t data = dataBytes_ > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(dataBytes_);
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    Put32(h, 36 + data);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(h, 16);
    Put16(h, 1);
    Put16(h, static_cast<uint16_t>(format_.channels));
    Put32(h, static_cast<uint32_t>(format_.samplesPerSecond));
    Put32(h, static_cast<uint32_t>(format_.BytesPerSecond()));
    Put16(h, static_cast<uint16_t>(format_.BlockAlign()));
    Put16(h, static_cast<uint16_t>(format_.bitsPerSample));
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    Put32(h, data);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(h.data(), 1, h.size(), file_);
    std::fseek(file_, 0, SEEK_END);
}

void WavWriter::Write(const int16_t* samples, size_t count) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!file_) return;
    std::vector<uint8_t> le;
    le.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) Put16(le, static_cast<uint16_t>(samples[i]));
    // Counts what fwrite accepted, so a short write does not inflate the header's size.
    dataBytes_ += std::fwrite(le.data(), 1, le.size(), file_);
}

// Later calls, the destructor's included, find file_ null and do nothing, as does Write.
void WavWriter::Close() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!file_) return;
    WriteHeader();
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace plat::audio
