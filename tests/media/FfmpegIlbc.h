#pragma once
// FFmpeg's own iLBC decoder (fixed point, no enhancer), the independent check of our frames.
#include <cstdint>
#include <vector>

// Decodes consecutive 38-byte frames; empty when the decoder is missing or fails.
std::vector<short> FfmpegDecodeIlbc20(const std::vector<uint8_t>& frames);
