#pragma once
// RFB encoding 2 (RRE): one background colour and a list of solid subrectangles; a rectangle that this
// cannot make smaller than its raw pixels goes out as Raw.
#include <vector>

#include "scrEncoder.h"

class RREEncoder : public scrEncoder {
public:
    static constexpr int32_t kEncoding = 2;

    const char* EncodingLabel() const override { return "RRE"; }
    // Raw pixels plus the header and the subrectangle count.
    size_t WorstCaseSize(int width, int height) override;
    size_t EncodeRectInto(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect) override;

private:
    std::vector<uint8_t> work_;
};
