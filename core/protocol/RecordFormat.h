#pragma once
// The meeting record file: a 16-byte file header (two zero words, then the numbers of audio and video
// records) followed by records, each a 24-byte RecordHeader and its payload; every word little-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>

inline constexpr size_t kRecordFileHeaderSize = 16;
inline constexpr size_t kRecordHeaderSize = 24;

// Record types.
inline constexpr uint32_t kRecordText = 1;
inline constexpr uint32_t kRecordVideo = 2;
inline constexpr uint32_t kRecordAudio = 3;
inline constexpr uint32_t kRecordWhiteboard = 5;
inline constexpr uint32_t kRecordScreen = 6;
inline constexpr uint32_t kRecordCobrowse = 7;
inline constexpr uint32_t kRecordEvent = 8;
inline constexpr uint32_t kRecordLecture = 19;

// Sub-types of text and video records.
// A text record ends in its terminator (a zero byte, a zero unit), counted in its length.
inline constexpr uint32_t kTextNarrow = 0;  // characters in the system code page
inline constexpr uint32_t kTextWide = 1;    // UTF-16LE code units
inline constexpr uint32_t kVideoSubType = 100;

// Event codes, the sub-type of event records.
inline constexpr uint32_t kEventWindowClosed = 16;
inline constexpr uint32_t kEventWindowOpened = 11013;
inline constexpr uint32_t kEventUserEntered = 11014;  // payload: the user record
inline constexpr uint32_t kEventUserLeft = 11015;     // payload: the user record

// The user record carried by entered and left events (all zero for an unknown user).
inline constexpr size_t kUserRecordSize = 940;
using UserRecordBytes = std::array<uint8_t, kUserRecordSize>;
// A user of the meeting user list, as the opening events of a record file name it.
struct RecordedUser {
    uint32_t user = 0;
    UserRecordBytes record{};  // all zero when the user is unknown
};
// The password field of a user record; a record file never keeps it (written as zeros).
inline constexpr size_t kUserRecordPasswordOffset = 35;
inline constexpr size_t kUserRecordPasswordSize = 16;
// One audio record: 160 samples of 16-bit mono PCM at 11,025 Hz.
inline constexpr size_t kAudioBlockSize = 320;
// Video, audio and tool records keep their payload length in 16 bits.
inline constexpr size_t kMaxMediaRecordPayload = 0xFFFF;

struct RecordFileHeader {
    uint32_t reserved0 = 0;
    uint32_t reserved1 = 0;
    uint32_t audioCount = 0;
    uint32_t videoCount = 0;
};

struct RecordHeader {
    uint32_t type = 0;
    uint32_t subType = 0;    // text width, 100 for video, the event code; else 0
    uint32_t mainPlace = 0;  // 1 when the record's user held the main place when it was written
    uint32_t length = 0;     // payload bytes
    uint32_t user = 0;       // 0 for text and tool data
    uint32_t time = 0;       // seconds since 1970 (UTC)
};

inline void PutLe32(uint8_t* out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v >> 16);
    out[3] = static_cast<uint8_t>(v >> 24);
}

inline uint32_t GetLe32(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

// N little-endian words, one after the other.
template <size_t N>
std::array<uint8_t, 4 * N> PackLe32(const std::array<uint32_t, N>& words) {
    std::array<uint8_t, 4 * N> out{};
    for (size_t i = 0; i < N; ++i) PutLe32(&out[4 * i], words[i]);
    return out;
}

template <size_t N>
std::array<uint32_t, N> UnpackLe32(const uint8_t* in) {
    std::array<uint32_t, N> words{};
    for (size_t i = 0; i < N; ++i) words[i] = GetLe32(in + 4 * i);
    return words;
}

inline std::array<uint8_t, kRecordFileHeaderSize> EncodeRecordFileHeader(const RecordFileHeader& h) {
    return PackLe32<4>({h.reserved0, h.reserved1, h.audioCount, h.videoCount});
}

// False (out untouched) when fewer than 16 bytes are given.
inline bool DecodeRecordFileHeader(const uint8_t* data, size_t size, RecordFileHeader& out) {
    if (!data || size < kRecordFileHeaderSize) return false;
    auto w = UnpackLe32<4>(data);
    out = {w[0], w[1], w[2], w[3]};
    return true;
}

inline std::array<uint8_t, kRecordHeaderSize> EncodeRecordHeader(const RecordHeader& h) {
    return PackLe32<6>({h.type, h.subType, h.mainPlace, h.length, h.user, h.time});
}

// False (out untouched) when fewer than 24 bytes are given.
inline bool DecodeRecordHeader(const uint8_t* data, size_t size, RecordHeader& out) {
    if (!data || size < kRecordHeaderSize) return false;
    auto w = UnpackLe32<6>(data);
    out = {w[0], w[1], w[2], w[3], w[4], w[5]};
    return true;
}

// Where record times come from: seconds since 1970. Tests inject a fixed clock.
using UnixSecondsSource = std::function<uint32_t()>;
inline uint32_t UnixSecondsNow() {
    return static_cast<uint32_t>(std::time(nullptr));
}
