#pragma once
// RFB encoding 8 (ZlibHex): Hextile tiles whose raw pixels, or whose longer subrectangle lists, are
// deflated, on two streams (raw tiles, encoded tiles) that live as long as the viewer connection.
#include <vector>

#include "DeflateStream.h"
#include "scrEncoder.h"

class scrEncodeZlibHex : public scrEncoder {
public:
    static constexpr int32_t kEncoding = 8;
    static constexpr int kTile = 16;
    enum : uint8_t { kZlibRaw = 32, kZlibHex = 64 };

    const char* EncodingLabel() const override { return "ZlibHex"; }
    size_t WorstCaseSize(int width, int height) override;
    // With a socket the header goes out at once and the tiles row by row once more than 1400 bytes are
    // pending; without one everything stays in `dest`, which must then hold WorstCaseSize of the rectangle.
    size_t EncodeRectQueued(const uint8_t* frame, ScrSocket* socket, uint8_t* dest, size_t destSize,
                            const ScrRect& rect) override;
    size_t EncodeRectInto(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect) override;

private:
    // Bytes one tile may take at most for this many bytes per pixel.
    static size_t TileRoom(size_t bytesPerPixel);
    // The tiles after `pending` bytes already in dest; answers the bytes pending at the end, or
    // SIZE_MAX when the connection broke.
    template <typename Pixel>
    size_t EncodeTiles(const uint8_t* frame, ScrSocket* socket, uint8_t* dest, size_t pending,
                       const ScrRect& rect);
    // Deflates `length` bytes of the tile work area on `stream` into out + 3 behind a u16 length and
    // marks it with `subencoding`. False (nothing written) when the stream could not start; a broken
    // stream breaks the connection.
    bool CompressTile(DeflateStream& stream, size_t length, uint8_t* out, uint8_t subencoding,
                      ScrSocket* socket, size_t& written);

    DeflateStream rawStream_{"scrEncodeZlibHex"};
    DeflateStream tileStream_{"scrEncodeZlibHex"};
    uint8_t work_[kTile * kTile * 4 + 8] = {};
};
