#pragma once
// The 24-byte camera command that the camera console sends to the owner of a pan/tilt/zoom camera
// (meeting data sub-type 10, little-endian), and its reading from received bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct CameraCommand {
    static constexpr size_t kSize = 24;
    static constexpr size_t kTargetOffset = 0;  // u32 user id whose camera is meant
    static constexpr size_t kNumberOffset = 4;  // command number as decimal text, NUL-terminated
    static constexpr size_t kNumberSize = 16;
    static constexpr size_t kValueOffset = 20;  // u32 preset number for commands 23 and 24, else 0

    // Command numbers above this are all the same unknown command (they never wrap into a known one).
    static constexpr int kMaxNumber = 1'000'000;

    uint32_t target = 0;
    std::string numberText;  // the text field up to its first zero byte
    uint32_t value = 0;

    // Reads a record of length bytes. At most kSize bytes are taken; a shorter record (or a null one,
    // or a negative length) reads as if the missing bytes were zero.
    static CameraCommand Parse(const void* record, int length);

    // The command number: the leading decimal digits of the text (0 when there are none), capped at
    // kMaxNumber + 1.
    int Number() const { return ParseNumber(numberText); }
    static int ParseNumber(std::string_view text);

    // The record's bytes; the number text is cut to 15 bytes so that it stays terminated.
    std::array<uint8_t, kSize> ToBytes() const;
};
