#pragma once
// FFmpeg's MPEG-4 coder as an independent peer of ours: it decodes our packets' coded bytes into top-down
// BGR24 pictures, and codes I420 pictures into MPEG-4 frames for our decoder; swscale gives reference
// colour conversions.
#include <cstdint>
#include <memory>
#include <vector>

namespace ffpeer {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr;  // top-down, width * 3 bytes per row
};

class Mpeg4Decoder {
public:
    Mpeg4Decoder();
    ~Mpeg4Decoder();
    // Decodes one coded frame; false when FFmpeg refuses it or gives no picture.
    bool Decode(const uint8_t* data, size_t length, Picture* out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

struct CodedFrame {
    std::vector<uint8_t> bytes;
    bool key = false;
};

class Mpeg4Encoder {
public:
    // Simple profile, no B-frames, a key frame every gop frames, fixed quantizer.
    Mpeg4Encoder(int width, int height, int gop, int quantizer);
    ~Mpeg4Encoder();
    bool Encode(const uint8_t* i420, CodedFrame* out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// swscale's conversion of an I420 picture, taken as full range, to BGR24 (24) or BGRA (32), top-down.
std::vector<uint8_t> SwscaleI420ToRgb(const uint8_t* i420, int width, int height, int bitCount, int flags);

// PSNR in dB of two pictures of equal size (inf for identical ones).
double Psnr(const uint8_t* a, const uint8_t* b, size_t bytes);

}  // namespace ffpeer
