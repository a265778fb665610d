/*
 * Converts frame parameters to and from the packed bitstream. PackFrame and UnpackFrame both walk
 * the fields through ForEachField, once per protection class, so the two sides agree on the order
 * as long as it is defined there alone. Restricted codebook indices are remapped to their 7-bit
 * form before writing and back after reading.
 */
#include "Frame.h"

#include "Dsp.h"

namespace ilbc {
namespace {

using Classes = BitAllocation::Classes;

// Visits every parameter in bitstream order with its bit allocation.
template <class Params, class Fn>
void ForEachField(Params& p, Fn&& fn) {
    const BitAllocation& b = kBits20ms;
    for (int k = 0; k < kLsfSplits; ++k) fn(p.lsf[k], b.lsf[k]);
    fn(p.start, b.start);
    fn(p.stateFirst, b.stateFirst);
    fn(p.idxForMax, b.scale);
    for (auto& v : p.idxVec) fn(v, b.state);
    for (int k = 0; k < kCbStages; ++k) fn(p.extraCbIndex[k], b.extraCbIndex[k]);
    for (int k = 0; k < kCbStages; ++k) fn(p.extraCbGain[k], b.extraCbGain[k]);
    for (int i = 0; i < kCodedSubframes; ++i)
        for (int k = 0; k < kCbStages; ++k) fn(p.cbIndex[i][k], b.cbIndex[i][k]);
    for (int i = 0; i < kCodedSubframes; ++i)
        for (int k = 0; k < kCbStages; ++k) fn(p.cbGain[i][k], b.cbGain[i][k]);
}

int TotalBits(const Classes& c) {
    return c[0] + c[1] + c[2];
}

// Stages 2 and 3 of the first 40-sample sub-frame are searched over positions 0..43,
// 108..171 and 236..255 only, and coded as 0..127.
int ToCodedRestricted(int index) {
    // Closes the gaps between the ranges: 108..171 becomes 44..107 and 236..255 becomes 108..127.
    // An index inside a gap does not survive: 50 is written as 50 and read back as 114, so callers
    // must check with IsCodableRestrictedIndex first.
    if (index >= 108 && index < 172) return index - 64;
    if (index >= 236) return index - 128;
    return index;
}
int FromCodedRestricted(int coded) {
    if (coded >= 44 && coded < 108) return coded + 64;
    if (coded >= 108) return coded + 128;
    return coded;
}

class BitWriter {
public:
    explicit BitWriter(uint8_t* bytes) : bytes_(bytes) {
        // Put only sets bits, so the frame has to start out as zeros.
        for (int i = 0; i < kFrameBytes; ++i) bytes_[i] = 0;
    }
    void Put(int value, int bits) {
        for (int b = bits - 1; b >= 0; --b, ++pos_)
            if ((value >> b) & 1) bytes_[pos_ >> 3] |= uint8_t(0x80 >> (pos_ & 7));
    }

private:
    uint8_t* bytes_;
    int pos_ = 0;
};

class BitReader {
public:
    explicit BitReader(const uint8_t* bytes) : bytes_(bytes) {}
    int Get(int bits) {
        int v = 0;
        for (int b = 0; b < bits; ++b, ++pos_) v = (v << 1) | ((bytes_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1);
        return v;
    }

private:
    const uint8_t* bytes_;
    int pos_ = 0;
};

}  // namespace

bool IsCodableRestrictedIndex(int index) {
    return (index >= 0 && index < 44) || (index >= 108 && index < 172) || (index >= 236 && index < 256);
}

void PackFrame(const FrameParams& params, uint8_t* bytes) {
    FrameParams p = params;
    for (int k = 1; k < kCbStages; ++k) p.cbIndex[0][k] = ToCodedRestricted(p.cbIndex[0][k]);
    BitWriter w(bytes);
    for (int cls = 0; cls < 3; ++cls) {
        ForEachField(p, [&](int& v, const Classes& c) {
            // Number of bits left for later classes. With widths {2, 1, 4}, the value 90 (1011010)
            // is sent as 10, then 1, then 1010. Bits above the field's total width are dropped.
            const int below = TotalBits(c) - (c[0] + (cls >= 1 ? c[1] : 0) + (cls >= 2 ? c[2] : 0));
            w.Put((v >> below) & ((1 << c[cls]) - 1), c[cls]);
        });
    }
    w.Put(0, 1);
}

FrameStatus UnpackFrame(const uint8_t* bytes, FrameParams& params) {
    FrameParams p;
    // UnpackFrame shifts new bits in below the old value, so the default start = 1 would otherwise
    // remain above the bits read.
    ForEachField(p, [](int& v, const Classes&) { v = 0; });
    BitReader r(bytes);
    for (int cls = 0; cls < 3; ++cls) {
        ForEachField(p, [&](int& v, const Classes& c) { v = (v << c[cls]) | r.Get(c[cls]); });
    }
    const bool empty = r.Get(1) == 1;
    for (int k = 1; k < kCbStages; ++k) p.cbIndex[0][k] = FromCodedRestricted(p.cbIndex[0][k]);
    // The caller's struct is overwritten even when the result is Empty or Invalid.
    params = p;
    if (empty) return FrameStatus::Empty;
    if (p.start < 1 || p.start > 3) return FrameStatus::Invalid;
    // Every other field's bit width already bounds it to its table, except the codebook of the
    // start state's 23-sample part, which has fewer vectors than its 7 bits can name.
    const int extraSize = 2 * CodebookSectionSize(kCbStateMemLen, kStateLen - kStateShortLen);
    for (int v : p.extraCbIndex)
        if (v >= extraSize) return FrameStatus::Invalid;
    return FrameStatus::Ok;
}

}  // namespace ilbc
