#pragma once
// The RFB pixel format (16 bytes on the wire, maxima big-endian there and host order here) and the screen
// description that precedes the desktop name in the server's greeting.
#include <cstddef>
#include <cstdint>

struct PixelFormat {
    static constexpr size_t kWireSize = 16;

    uint8_t bitsPerPixel = 0;
    uint8_t depth = 0;
    uint8_t bigEndian = 0;
    uint8_t trueColour = 0;
    uint16_t redMax = 0;
    uint16_t greenMax = 0;
    uint16_t blueMax = 0;
    uint8_t redShift = 0;
    uint8_t greenShift = 0;
    uint8_t blueShift = 0;

    void ToWire(uint8_t* out) const;
    static PixelFormat FromWire(const uint8_t* in);
    int BytesPerPixel() const { return bitsPerPixel / 8; }
    bool operator==(const PixelFormat&) const = default;
};

// 8 bits per pixel true colour, blue in the top two bits: what palette viewers of a true-colour screen get.
inline constexpr PixelFormat kBGR233{8, 8, 0, 1, 7, 7, 3, 0, 3, 6};

// True when the format is laid out as this machine stores integers (big-endian flag matches the host).
bool MatchesHostByteOrder(const PixelFormat& format);

struct ScreenInfo {
    static constexpr size_t kWireSize = 24;

    uint16_t width = 0;
    uint16_t height = 0;
    PixelFormat format;
    uint32_t nameLength = 0;

    void ToWire(uint8_t* out) const;
};
