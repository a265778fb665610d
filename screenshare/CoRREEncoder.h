#pragma once
// RFB encoding 4 (CoRRE): RRE with one-byte coordinates, so large rectangles are split into pieces of at
// most 255 × 255 pixels. The piece size adapts: it grows while the compression keeps improving and a
// random step, weighted by a drifting threshold, decides the next direction.
#include <random>
#include <vector>

#include "scrEncoder.h"

class CoRREEncoder : public scrEncoder {
public:
    static constexpr int32_t kEncoding = 4;
    static constexpr int kMinPiece = 8;
    static constexpr int kMaxPiece = 255;

    // `seed` drives the size adaptation; 0 seeds from the system's random source.
    explicit CoRREEncoder(uint32_t seed = 0);

    const char* EncodingLabel() const override { return "CoRRE"; }
    // Raw pixels plus 16 bytes for every piece of the smallest piece size (8 × 8).
    size_t WorstCaseSize(int width, int height) override;
    // Pieces that `rect` splits into with the current piece size (adapting it first when due); 0 for an
    // empty rectangle.
    int RectangleCount(const ScrRect& rect) override;
    size_t EncodeRectInto(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect) override;

    // Sets the piece size, kept within 8..255.
    virtual void SetMaximumSize(uint8_t width, uint8_t height);
    // Encodes the pieces of `rect` one after the other into `dest`; 0 when they do not fit.
    virtual size_t SplitAndEncode(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect);
    // Encodes one piece (at most 255 × 255) as CoRRE, or as Raw when that is not smaller.
    virtual size_t EncodeSmall(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect);

    int MaximumWidth() const { return maxWidth_; }
    int MaximumHeight() const { return maxHeight_; }

private:
    std::vector<uint8_t> work_;
    int maxWidth_ = 24;
    int maxHeight_ = 24;
    uint64_t periodEncoded_ = 0;
    uint64_t periodRectBytes_ = 0;
    uint64_t previousEncoded_ = 0;
    uint64_t previousRectBytes_ = 0;
    int step_ = 1;
    int threshold_ = 50;
    bool statisticsReady_ = false;
    std::minstd_rand random_;
};
