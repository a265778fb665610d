#pragma once
// The jitter buffer's speech decoder: one 38-byte frame of the 20 ms iLBC mode, or a concealment
// block for a missing one, into 160 samples of 16-bit PCM.
#include "ilbc/SpeechDecoder.h"

class IlbcDecoder {
public:
    static constexpr int kMode = 20;
    static constexpr int kBlockSamples = ilbc::kFrameSamples;
    static constexpr int kFrameBytes = ilbc::kFrameBytes;

    // The enhancer is always on in the program; `enhancer` false is for comparisons in tests.
    explicit IlbcDecoder(bool enhancer = true) : codec_(enhancer) {}

    // mode 1 decodes the kFrameBytes bytes at `frame`; mode 0 (frame may be null) conceals a lost
    // frame. Samples are clamped to 16 bits and truncated toward zero. Returns kBlockSamples.
    int Decode(short* out, const unsigned char* frame, int mode);

private:
    ilbc::SpeechDecoder codec_;
};
