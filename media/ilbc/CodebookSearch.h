#pragma once
// The encoder's search of the adaptive codebook: three stages of gain-shape coding of one segment
// in the perceptually weighted domain, with the gains quantized on the way.
#include "Dsp.h"
#include "Residual.h"

namespace ilbc {

// Chooses `seg`'s codebook indices and gain indices for the target `target` (seg.len samples in
// the segment's direction of time), given the codebook memory and the weighting filter.
void SearchCodebook(const ResidualSegment& seg, const float* target, const float* mem, const Lpc& weighting);

}  // namespace ilbc
