/*
 * Converts pixel formats and the screen description to and from their fixed wire layout, byte by
 * byte, so neither struct padding nor host byte order matters.
 */
#include "PixelFormat.h"

#include <bit>
#include <cstring>

#include "base/ByteOrder.h"

void PixelFormat::ToWire(uint8_t* out) const {
    out[0] = bitsPerPixel;
    out[1] = depth;
    out[2] = bigEndian;
    out[3] = trueColour;
    PutU16BE(out + 4, redMax);
    PutU16BE(out + 6, greenMax);
    PutU16BE(out + 8, blueMax);
    out[10] = redShift;
    out[11] = greenShift;
    out[12] = blueShift;
    // The last three of the 16 bytes are padding and are cleared so no stale buffer content is
    // sent.
    std::memset(out + 13, 0, 3);
}

PixelFormat PixelFormat::FromWire(const uint8_t* in) {
    PixelFormat f;
    f.bitsPerPixel = in[0];
    f.depth = in[1];
    f.bigEndian = in[2];
    f.trueColour = in[3];
    f.redMax = GetU16BE(in + 4);
    f.greenMax = GetU16BE(in + 6);
    f.blueMax = GetU16BE(in + 8);
    f.redShift = in[10];
    f.greenShift = in[11];
    f.blueShift = in[12];
    return f;
}

bool MatchesHostByteOrder(const PixelFormat& format) {
    // A flag read from the wire may be any nonzero byte, so it is compared as a truth value.
    return (format.bigEndian != 0) == (std::endian::native == std::endian::big);
}

void ScreenInfo::ToWire(uint8_t* out) const {
    PutU16BE(out, width);
    PutU16BE(out + 2, height);
    format.ToWire(out + 4);
    PutU32BE(out + 20, nameLength);
}
