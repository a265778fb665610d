#include "RREEncoder.h"

size_t RREEncoder::WorstCaseSize(int width, int height) {
    return scrEncoder::WorstCaseSize(width, height) + 4;
}

size_t RREEncoder::EncodeRectInto(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect) {
    return EncodeRreRect(frame, dest, destSize, rect, work_, kEncoding, false);
}
