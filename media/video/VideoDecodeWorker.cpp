/*
 * Decodes queued packets on a thread of its own and sends the pictures to a window. Queue stores
 * copies under lock_; Run takes one per cycle and gives it to Handle, which checks the size,
 * rebuilds the decoder on a change, and decodes once a key frame has been seen. The window and
 * colour space are atomics, so other threads may change them between frames. The stop_ event cuts
 * the pauses short when the worker is destroyed.
 */
#include "video/VideoDecodeWorker.h"

#include <new>

#include "video/VideoFormats.h"
#include "video/VideoFrameHeader.h"

namespace video {

VideoDecodeWorker::VideoDecodeWorker(int width, int height)
    : width_(width),
      height_(height),
      decoder_(std::make_unique<XvidDecoder>(width, height)),
      output_(kOutputBytes) {
    thread_.Start("video-decode", plat::ThreadPriority::Normal, [this] { Run(); });
}

VideoDecodeWorker::~VideoDecodeWorker() {
    // Cleared before the event is set, so that the thread finds it false when it wakes.
    running_ = false;
    stop_.Set();
    if (thread_.Joinable()) thread_.Join();
}

void VideoDecodeWorker::Queue(const uint8_t* packet, size_t length) {
    std::vector<uint8_t> copy;
    try {
        copy.assign(packet, packet + length);
    } catch (const std::bad_alloc&) {
        return;
    }
    std::lock_guard hold(lock_);
    queue_.push_back(std::move(copy));
}

size_t VideoDecodeWorker::QueuedCount() {
    std::lock_guard hold(lock_);
    return queue_.size();
}

bool VideoDecodeWorker::Pause(uint32_t ms) {
    // True only if the full time passed without a stop; callers leave on false.
    return !stop_.Wait(ms) && running_;
}

void VideoDecodeWorker::SendSizeMessage(uint32_t msg, plat::ui::WPARAM wParam, plat::ui::LPARAM lParam) {
    plat::ui::LRESULT result;
    while (running_) {
        const plat::ui::Hwnd window{window_.load()};
        if (!window || !plat::ui::IsTarget(window)) return;
        // Each try waits at most 50 ms, then running_ and the window are checked again.
        if (plat::ui::SendMessageTimeout(window, msg, wParam, lParam, 50, &result)) return;
    }
}

void VideoDecodeWorker::Run() {
    while (running_) {
        if (!Pause(kCycleMs)) break;
        std::vector<uint8_t> packet;
        size_t n;
        {
            std::lock_guard hold(lock_);
            n = queue_.size();
            if (n == 0) continue;
            packet = std::move(queue_.front());
            queue_.pop_front();
        }
        // n still counts the packet just taken, so 11 queued packets are a backlog and 10 are not.
        Handle(packet, n > kBacklog);
    }
}

void VideoDecodeWorker::Handle(const std::vector<uint8_t>& packet, bool backlog) {
    // A packet whose header does not fit, or whose size the picture buffer cannot hold, is dropped.
    const std::optional<VideoFrameHeader> header = VideoFrameHeader::Parse(packet.data(), packet.size());
    if (!header) return;
    if (header->width < kMinSide || header->width > kMaxWidth || header->height < kMinSide ||
        header->height > kMaxHeight)
        return;
    // Behind by more than the backlog: skip to the next key frame rather than show late pictures.
    if (backlog) decoding_ = false;
    const int w = static_cast<int>(header->width), h = static_cast<int>(header->height);
    if (w != width_ || h != height_) {
        decoder_.reset();
        width_ = w;
        height_ = h;
        SendSizeMessage(WM_VIDEOSOURCESIZE, static_cast<plat::ui::WPARAM>(w), h);
        // Returning here leaves decoder_ null, which is harmless because a false Pause also ends
        // the loop in Run.
        if (!Pause(100)) return;
        // Width in the low 16 bits, height above: 320 x 240 gives 0x00F00140.
        SendSizeMessage(WM_VIDEOSIZE, 0, static_cast<plat::ui::LPARAM>(w | h << 16));
        if (!Pause(100)) return;
        decoder_ = std::make_unique<XvidDecoder>(w, h);
        decoding_ = false;
    }
    // Comes after the backlog check, so during a backlog key frames are still decoded and the
    // others are skipped.
    if (header->keyFrame == 1) decoding_ = true;
    if (!decoding_) return;
    // Read once, so that the decoder and PictureBytes agree even if the colour space changes
    // meanwhile.
    const int colourSpace = colourSpace_.load();
    decoder_->Decode(packet.data() + VideoFrameHeader::kSize, header->length, output_.data(), output_.size(),
                     colourSpace);
    const plat::ui::Hwnd window{window_.load()};
    // Tested only after decoding, so the decoder keeps up with the stream and a window set later
    // needs no new key frame.
    if (!window) return;
    VideoPicture picture{output_.data(), w, h, PictureBytes(colourSpace, w, h)};
    plat::ui::LRESULT result;
    plat::ui::SendMessageTimeout(window, WM_VIDEOFRAME, kFrameDisplay,
                                 reinterpret_cast<plat::ui::LPARAM>(&picture), 200, &result);
}

}  // namespace video
