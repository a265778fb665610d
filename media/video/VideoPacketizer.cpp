/*
 * Turns pictures into packets: Reset makes an encoder for one size, and each Encode codes a
 * picture into coded_, builds header and data in packet_ and calls the sink directly. Until a
 * Reset has succeeded, Encode does nothing and returns 0. The quantizer, greyscale flag and
 * largest size are atomics, but the encoder and buffers have no lock, so Reset and Encode must not
 * overlap.
 */
#include "video/VideoPacketizer.h"

#include <algorithm>
#include <cstring>

#include "video/XvidEncoder.h"

namespace video {

VideoPacketizer::VideoPacketizer(CAVDest* sink, CoderFactory coders)
    : sink_(sink),
      coders_(coders ? std::move(coders) : XvidEncoder::Factory()),
      packet_(VideoFrameHeader::kSize + VideoFrameHeader::kMaxCodedBytes) {}

int VideoPacketizer::Reset(int width, int height, int quality, int keyFactor, int colourSpace) {
    if (width > kMaxSide || height > kMaxSide || width <= 0 || height <= 0) return -1;
    coder_.reset();
    width_ = width;
    height_ = height;
    colourSpace_ = colourSpace;
    // A quality of 10 asks for 307200 bits per second.
    CoderParams params{width, height, 30.0f, quality * 30720, keyFactor};
    coder_ = coders_(params);
    coded_.assign(static_cast<size_t>(width) * height * 4 + 1000, 0);
    return 0;
}

void VideoPacketizer::SetQuantizer(int q) {
    if (q <= 0) q = 8;
    if (q >= 32) q = 31;
    quantizer_ = q;
}

int VideoPacketizer::Encode(const uint8_t* picture) {
    if (!coder_) return 0;
    int intra = forceKey_ ? 1 : -1;
    forceKey_ = false;
    int length = 0;
    if (coder_->Encode(picture, coded_.data(), coded_.size(), &length, &intra, quantizer_.load(),
                       colourSpace_, greyscale_.load()) != 0)
        return 0;
    if (length <= 0) return 0;
    if (static_cast<uint32_t>(length) > VideoFrameHeader::kMaxCodedBytes) {
        // The receiver will miss this frame, and later ones may build on it, so the next must
        // stand alone.
        forceKey_ = true;
        return 0;
    }
    VideoFrameHeader header;
    header.width = static_cast<uint32_t>(width_);
    header.height = static_cast<uint32_t>(height_);
    header.length = static_cast<uint32_t>(length);
    // The chunk fields keep their zero defaults, since the packet holds a whole frame.
    header.keyFrame = intra == 1 ? 1 : 0;
    header.Write(packet_.data());
    std::memcpy(packet_.data() + VideoFrameHeader::kSize, coded_.data(), static_cast<size_t>(length));
    largest_ = std::max(largest_.load(), static_cast<uint32_t>(length));
    if (!sink_) return 0;
    // The sink gets a pointer into packet_, which the next coded frame overwrites.
    return sink_->OnVideoData(reinterpret_cast<const char*>(packet_.data()),
                              static_cast<unsigned>(length + VideoFrameHeader::kSize));
}

}  // namespace video
