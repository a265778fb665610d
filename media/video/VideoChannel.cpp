/*
 * Puts one mutex and a started flag in front of a decode worker that lives as long as the channel.
 * Start and Stop only open and close Push, so packets queued before Stop are still decoded.
 */
#include "video/VideoChannel.h"

#include "video/VideoFormats.h"

namespace video {

VideoChannel::VideoChannel(int width, int height)
    : worker_(std::make_unique<VideoDecodeWorker>(width, height)) {}

VideoChannel::~VideoChannel() {
    std::lock_guard hold(lock_);
    // Waits for the decode thread to end, so the worker sends nothing to the window after this.
    worker_.reset();
    started_ = false;
}

int VideoChannel::Push(const uint8_t* packet, size_t length) {
    std::lock_guard hold(lock_);
    lastFrameTime_ = static_cast<uint32_t>(std::time(nullptr));
    if (!started_) return -1;
    worker_->Queue(packet, length);
    return 0;
}

int VideoChannel::Start() {
    std::lock_guard hold(lock_);
    if (started_) return -1;
    started_ = true;
    return 0;
}

int VideoChannel::Stop() {
    std::lock_guard hold(lock_);
    if (!started_) return -1;
    started_ = false;
    return 0;
}

void VideoChannel::SetWindow(plat::ui::Hwnd window) {
    std::lock_guard hold(lock_);
    worker_->SetWindow(window);
}

void VideoChannel::SetDepth(int bitCount) {
    std::lock_guard hold(lock_);
    const int colourSpace = ColourSpaceOfDepth(bitCount);
    // A depth such as 8 yields -1 and is ignored.
    if (colourSpace >= 0) worker_->SetColourSpace(colourSpace);
}

}  // namespace video
