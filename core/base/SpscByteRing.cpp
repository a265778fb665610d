/*
 * Allocates the ring with a power-of-two size, so masking a position gives its index.
 */
#include "base/SpscByteRing.h"

namespace {

size_t RoundUp(size_t capacity) {
    size_t size = 16;
    while (size < capacity) size *= 2;
    return size;
}

}  // namespace

SpscByteRing::SpscByteRing(size_t capacity)
    : mask_(RoundUp(capacity) - 1), storage_(new uint8_t[mask_ + 1]) {}
