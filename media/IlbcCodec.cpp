/*
 * Adapts 16-bit PCM to the codec's float blocks: encoding widens the samples, decoding clamps them
 * before the cast to short (40000.0 becomes 32767), and mode 0 passes no frame on.
 */
#include <algorithm>
#include <array>

#include "IlbcDecoder.h"
#include "IlbcEncoder.h"

int IlbcEncoder::Encode(const short* samples, unsigned char* out) {
    std::array<float, kBlockSamples> block{};
    std::copy(samples, samples + kBlockSamples, block.begin());
    codec_.Encode(block.data(), out);
    return kFrameBytes;
}

int IlbcDecoder::Decode(short* out, const unsigned char* frame, int mode) {
    std::array<float, kBlockSamples> block{};
    codec_.Decode(block.data(), mode == 0 ? nullptr : frame, mode);
    for (int i = 0; i < kBlockSamples; ++i) out[i] = short(std::clamp(block[i], -32768.0f, 32767.0f));
    return kBlockSamples;
}
