#pragma once
// Speech for codec tests, made on the spot with espeak-ng and sox, and the measures used on it.
#include <cstdint>
#include <string>
#include <vector>

namespace speechtest {

// 16-bit mono speech of a few seconds at `rate` (8 kHz unless said), synthesized into `dir` (empty when
// the tools fail).
std::vector<short> MakeSpeech(const std::string& dir, int rate = 8000);

// The input as a lossless coder would hand it back: through the codec's input and output
// high-pass filters. Waveform measures compare against this.
std::vector<short> ThroughHighPassFilters(const std::vector<short>& in);

// Mean SNR in dB over 160-sample segments of `ref` that are not silent, `test` taken `delay`
// samples later; each segment's figure is limited to [-10, 80] dB.
double SegmentalSnr(const std::vector<short>& ref, const std::vector<short>& test, int delay = 0);

std::vector<uint8_t> EncodeAll(const std::vector<short>& pcm);
std::vector<short> DecodeAll(const std::vector<uint8_t>& frames, bool enhancer);

// Where each test binary may write.
std::string ScratchDir();

}  // namespace speechtest
