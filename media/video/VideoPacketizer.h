#pragma once
// Codes camera and media-file pictures one at a time and hands each coded frame, behind its frame header,
// to the sink; a frame too large for one packet is dropped and the next one forced to be a key frame.
#include <atomic>
#include <memory>
#include <vector>

#include "ports/AVDest.h"
#include "video/VideoFrameCoder.h"
#include "video/VideoFrameHeader.h"

namespace video {

class VideoPacketizer {
public:
    static constexpr int kMaxSide = 2000;
    static constexpr uint32_t kFirstLargestFrame = 4096;

    // coders: makes the encoder (xvidcore unless a test gives another).
    explicit VideoPacketizer(CAVDest* sink, CoderFactory coders = {});

    // A new encoder for the size; -1 (nothing changed) when a side exceeds kMaxSide.
    int Reset(int width, int height, int quality, int keyFactor, int colourSpace);
    // Codes the picture and sends the packet: the sink's result, 0 when the frame was dropped.
    int Encode(const uint8_t* picture);

    // q <= 0 becomes 8, q >= 32 becomes 31.
    void SetQuantizer(int q);
    int Quantizer() const { return quantizer_.load(); }
    void SetGreyscale(bool on) { greyscale_ = on; }
    bool Greyscale() const { return greyscale_; }
    uint32_t LargestFrame() const { return largest_.load(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    CAVDest* sink_;
    CoderFactory coders_;
    std::unique_ptr<VideoFrameCoder> coder_;
    int width_ = 0;
    int height_ = 0;
    int colourSpace_ = 0;
    std::vector<uint8_t> coded_;
    bool forceKey_ = false;
    std::atomic<bool> greyscale_{false};
    std::atomic<int> quantizer_{8};
    std::atomic<uint32_t> largest_{kFirstLargestFrame};
    // The header directly in front of the data, so that the packet is sent as it is built.
    std::vector<uint8_t> packet_;
};

}  // namespace video
