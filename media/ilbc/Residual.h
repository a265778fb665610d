#pragma once
// The layout of a frame's excitation: the start state, its 23-sample adaptive part, then the
// sub-frames after it coded forward in time and the ones before it coded backward. Encoder and
// decoder walk it the same way; the encoder picks each segment's codebook indices on the way.
#include <functional>

#include "Dsp.h"
#include "Frame.h"

namespace ilbc {

struct ResidualSegment {
    int origin = 0;         // frame position of the segment's first sample
    bool reversed = false;  // samples run backward in time from `origin`
    int len = 0;
    int lMem = 0;            // codebook memory length
    int block = 0;           // 0: start state's adaptive part, 1 and 2: the following sub-frames
    int weightSubframe = 0;  // sub-frame whose perceptual weighting applies
    std::array<int, kCbStages>* cbIndex = nullptr;
    std::array<int, kCbStages>* cbGain = nullptr;

    int FramePos(int k) const { return reversed ? origin - k : origin + k; }
};

// Called with each segment and its codebook memory (lMem samples, oldest first) before the
// segment is reconstructed; the encoder fills in the segment's indices there.
using SegmentChooser = std::function<void(const ResidualSegment&, const float* mem)>;

// First position of the scalar-quantized start state in the frame.
int StateStartPos(const FrameParams& p);

// Reconstructs the excitation of the frame into `residual` (kFrameSamples) from the parameters.
void BuildResidual(FrameParams& p, const SubframeLpc& synthesis, float* residual,
                   const SegmentChooser& choose);

}  // namespace ilbc
