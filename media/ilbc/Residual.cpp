/*
 * Rebuilds a frame's excitation outward from the start state. The scalar part is decoded first,
 * then the rest of the 80-sample state, then the later sub-frames forward and the earlier ones
 * backward. Each segment draws its codebook memory from what is already decoded, so the order
 * cannot change.
 */
#include "Residual.h"

#include <algorithm>

namespace ilbc {

int StateStartPos(const FrameParams& p) {
    const int pos = (p.start - 1) * kSubframeLen;
    // For start = 2 the scalar part covers samples 40..96 when it comes first, otherwise 63..119.
    return p.stateFirst ? pos : pos + (kStateLen - kStateShortLen);
}

void BuildResidual(FrameParams& p, const SubframeLpc& synthesis, float* residual,
                   const SegmentChooser& choose) {
    std::fill(residual, residual + kFrameSamples, 0.0f);
    const int statePos = StateStartPos(p);
    ConstructState(p.idxForMax, p.idxVec, synthesis[p.start - 1], residual + statePos);

    // Decoded span so far, [lo, hi).
    int lo = statePos, hi = statePos + kStateShortLen;
    auto code = [&](ResidualSegment seg) {
        std::array<float, kCbMemLen> mem{};
        // The memory is the decoded signal just before the segment in its own direction of time.
        const int avail = std::min(seg.lMem, seg.reversed ? hi - (seg.origin + 1) : seg.origin - lo);
        // Filled from the end, so the sample next to the segment is last; whatever the decoded
        // span cannot supply stays zero at the front.
        for (int j = 0; j < avail; ++j)
            mem[seg.lMem - 1 - j] = residual[seg.reversed ? seg.origin + 1 + j : seg.origin - 1 - j];
        // Runs before the indices and gains are read, so values it stores through the segment's
        // pointers shape the vector built below.
        if (choose) choose(seg, mem.data());
        std::array<float, kSubframeLen> vec{};
        ConstructCodebookVector(vec.data(), *seg.cbIndex, *seg.cbGain, mem.data(), seg.lMem, seg.len);
        for (int k = 0; k < seg.len; ++k) residual[seg.FramePos(k)] = vec[k];
        const int last = seg.FramePos(seg.len - 1);
        lo = std::min({lo, seg.origin, last});
        hi = std::max({hi, seg.origin + 1, last + 1});
    };

    const int extraLen = kStateLen - kStateShortLen;
    ResidualSegment extra;
    extra.len = extraLen;
    extra.lMem = kCbStateMemLen;
    extra.block = 0;
    extra.cbIndex = &p.extraCbIndex;
    extra.cbGain = &p.extraCbGain;
    if (p.stateFirst) {
        extra.origin = statePos + kStateShortLen;
        extra.weightSubframe = p.start;
    } else {
        extra.origin = statePos - 1;
        extra.reversed = true;
        extra.weightSubframe = p.start - 1;
    }
    code(extra);

    // The 40-sample sub-frames after the state forward in time, then those before it backward.
    int coded = 0;
    auto codeSubframe = [&](int sf, bool reversed) {
        ResidualSegment seg;
        seg.origin = reversed ? (sf + 1) * kSubframeLen - 1 : sf * kSubframeLen;
        seg.reversed = reversed;
        seg.len = kSubframeLen;
        seg.lMem = kCbMemLen;
        seg.block = coded + 1;
        seg.weightSubframe = sf;
        seg.cbIndex = &p.cbIndex[coded];
        seg.cbGain = &p.cbGain[coded];
        code(seg);
        ++coded;
    };
    // Two sub-frames are coded for each start in 1..3: start = 1 gives 2 and 3, start = 2 gives 3
    // then 0, start = 3 gives 1 then 0. Parameters are stored in that coding order, not by
    // sub-frame number.
    for (int sf = p.start + 1; sf < kSubframes; ++sf) codeSubframe(sf, false);
    for (int sf = p.start - 2; sf >= 0; --sf) codeSubframe(sf, true);
}

}  // namespace ilbc
