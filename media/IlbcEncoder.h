#pragma once
// The audio source's speech encoder: one 160-sample block of 16-bit PCM into one 38-byte frame
// of the 20 ms iLBC mode.
#include "ilbc/SpeechEncoder.h"

class IlbcEncoder {
public:
    static constexpr int kMode = 20;
    static constexpr int kBlockSamples = ilbc::kFrameSamples;
    static constexpr int kFrameBytes = ilbc::kFrameBytes;

    // Codes kBlockSamples samples into `out` (kFrameBytes bytes); returns the bytes written.
    int Encode(const short* samples, unsigned char* out);

private:
    ilbc::SpeechEncoder codec_;
};
