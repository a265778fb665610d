#pragma once
// The parameters of one coded 20 ms iLBC frame and their bit layout: the 38 bytes carry every
// parameter's most important bits first (three protection classes), then one "empty frame" flag.
#include <array>
#include <cstdint>

#include "Tables.h"

namespace ilbc {

struct FrameParams {
    std::array<int, kLsfSplits> lsf{};
    int start = 1;       // first of the two sub-frames holding the start state, 1..3
    int stateFirst = 0;  // 1: the scalar part comes first in those 80 samples
    int idxForMax = 0;
    std::array<int, kStateShortLen> idxVec{};
    std::array<int, kCbStages> extraCbIndex{};
    std::array<int, kCbStages> extraCbGain{};
    std::array<std::array<int, kCbStages>, kCodedSubframes> cbIndex{};
    std::array<std::array<int, kCbStages>, kCodedSubframes> cbGain{};
};

// Codebook indices in FrameParams are positions in the full codebook. Stages 2 and 3 of the first
// 40-sample sub-frame have 7 bits only and can name positions 0..43, 108..171 and 236..255.
bool IsCodableRestrictedIndex(int index);

void PackFrame(const FrameParams& params, uint8_t* bytes);
enum class FrameStatus { Ok, Empty, Invalid };
// Reads a 38-byte frame; Empty when the last bit flags a frame without content, Invalid when an
// index lies outside what the decoder can use.
FrameStatus UnpackFrame(const uint8_t* bytes, FrameParams& params);

}  // namespace ilbc
