/*
 * Codes the pictures of a played file, letting through only as many as the frame rate and the send
 * queue allow. A picture enters OnFrame, which applies the pacing, then the pause and format
 * checks, then the queue limit, and only then codes it. One mutex covers both settings and coding,
 * so a format or quality change waits for the picture in progress. Coding starts paused, so
 * SetFormat and SetPaused(false) must both come before a picture is coded.
 */
#include "FileSourceEncoder.h"

#include "net/SendQueue.h"
#include "video/VideoFormats.h"
#include "video/XvidEncoder.h"

namespace broadcast {

FileSourceEncoder::FileSourceEncoder(CAVDest* sink, int quality, int keyFactor, Links links)
    : links_(std::move(links)),
      packetizer_(sink, links_.coders ? links_.coders : video::XvidEncoder::Factory()),
      quality_(quality),
      keyFactor_(keyFactor) {
    if (!links_.clock) links_.clock = &plat::SteadyClock::Instance();
    if (!links_.queueBytes) links_.queueBytes = [] { return SendQueueBytes.load(); };
    packetizer_.SetQuantizer(quality);
}

void FileSourceEncoder::SetQuality(int quality, int frameRate) {
    std::lock_guard hold(lock_);
    if (quality != 0) quality_ = quality;
    if (frameRate != 0) frameRate_ = frameRate;
    packetizer_.SetQuantizer(quality);
}

void FileSourceEncoder::SetFrameRate(int frameRate) {
    std::lock_guard hold(lock_);
    if (frameRate != 0) frameRate_ = frameRate;
}

void FileSourceEncoder::SetFormat(int width, int height, int bits) {
    std::lock_guard hold(lock_);
    int colourSpace = -1;
    switch (bits) {
        case 16:
            colourSpace = video::kCspRgb555;
            break;
        case 24:
            colourSpace = video::kCspRgb24;
            break;
        case 32:
            colourSpace = video::kCspRgb32;
            break;
        default:
            break;
    }
    width_ = width;
    height_ = height;
    bits_ = bits;
    frameBytes_ = width > 0 && height > 0 && bits > 0 ? size_t(width) * size_t(height) * size_t(bits) / 8 : 0;
    // A depth without a colour space, or a size the packetizer refuses, would code the frames with the
    // previous format's size: they are dropped instead until a valid format comes.
    formatValid_ = colourSpace >= 0 && frameBytes_ > 0 &&
                   packetizer_.Reset(width, height, quality_, keyFactor_, colourSpace) == 0;
}

void FileSourceEncoder::SetPaused(bool paused) {
    std::lock_guard hold(lock_);
    paused_ = paused;
}

void FileSourceEncoder::WaitIdle() {
    std::lock_guard hold(lock_);
}

void FileSourceEncoder::OnFrame(const uint8_t* frame) {
    std::lock_guard hold(lock_);
    const uint32_t now = links_.clock->NowMs();
    // Unsigned subtraction keeps the elapsed time right when the 32-bit clock wraps.
    if (!windowStarted_ || now - windowStart_ > kWindowMs) {
        windowStarted_ = true;
        windowStart_ = now;
        passed_ = 0;
    }
    const int rate = frameRate_ > 0 ? frameRate_ : 1;
    // At 15 frames a second the first picture passes from 67 ms on (1000 / 15 = 66), the second
    // from 134 ms on (2000 / 15 = 133).
    if (uint64_t{now - windowStart_} <= uint64_t{passed_ + 1} * 1000 / uint64_t(rate)) return;
    // Counted before the checks below, so a picture dropped by a pause or a long queue uses up its
    // slot and causes no burst later.
    ++passed_;
    if (paused_ || !formatValid_ || !frame) return;
    if (links_.queueBytes() > packetizer_.LargestFrame() * 5 / 2) return;
    packetizer_.Encode(frame);
}

}  // namespace broadcast
