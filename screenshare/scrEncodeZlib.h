#pragma once
// RFB encoding 6 (Zlib): the rectangle's raw pixels deflated on one stream that lives as long as the
// viewer connection, in bands of about 8192 pixels, each band one rectangle and one sync-flushed chunk.
#include <vector>

#include "DeflateStream.h"
#include "scrEncoder.h"

class scrEncodeZlib : public scrEncoder {
public:
    static constexpr int32_t kEncoding = 6;

    const char* EncodingLabel() const override { return "Zlib"; }
    size_t WorstCaseSize(int width, int height) override;
    int RectangleCount(const ScrRect& rect) override;
    // Every band but the last is queued on the socket; without a socket the bands follow one another in
    // `dest`, which must then hold WorstCaseSize of the rectangle.
    size_t EncodeRectQueued(const uint8_t* frame, ScrSocket* socket, uint8_t* dest, size_t destSize,
                            const ScrRect& rect) override;
    size_t EncodeRectInto(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect) override;

    // Rows per band for a rectangle of this width.
    static int BandRows(int width);

protected:
    // One band as one rectangle: Zlib, or Raw when it is tiny or the stream cannot start.
    virtual size_t EncodeBand(const uint8_t* frame, ScrSocket* socket, uint8_t* dest, size_t destSize,
                              const ScrRect& band);

private:
    std::vector<uint8_t> work_;
    DeflateStream stream_{"scrEncodeZlib"};
};
