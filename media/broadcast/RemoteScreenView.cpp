/*
 * Turns received screen chunks into decoded pictures across two threads. Accept runs on the
 * caller's thread under receiveLock_, copies each finished picture or size change into queue_ and
 * wakes the worker; Run takes the entries in order and Decode passes the results to the sink.
 * lock_ guards the queue and its flags and is taken inside receiveLock_, never the other way
 * round. decoder_ needs no lock because only the worker uses it while it runs.
 */
#include "RemoteScreenView.h"

#include "video/VideoFormats.h"
#include "video/XvidDecoder.h"

namespace broadcast {

// Lets the header hold the decoder through a forward declaration, without including the Xvid
// header.
class VideoDecoderHolder {
public:
    VideoDecoderHolder(int width, int height) : decoder(width, height) {}
    video::XvidDecoder decoder;
};

RemoteScreenView::RemoteScreenView(ScreenPictureSink* sink) : sink_(sink) {
    thread_.Start("RemoteScreen", plat::ThreadPriority::BelowNormal, [this] { Run(); });
}

RemoteScreenView::~RemoteScreenView() {
    {
        std::lock_guard hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.Join();
}

uint32_t RemoteScreenView::Accept(const uint8_t* packet, uint32_t length) {
    std::lock_guard hold(receiveLock_);
    const auto result = reassembler_.Accept(packet, length);
    if (result.sizeChanged || result.outcome == ScreenReassembler::Outcome::kComplete) {
        Coded frame;
        frame.width = static_cast<int>(reassembler_.Width());
        frame.height = static_cast<int>(reassembler_.Height());
        frame.newSize = result.sizeChanged;
        if (result.outcome == ScreenReassembler::Outcome::kComplete) {
            frame.bytes = reassembler_.Frame();
            const auto header = video::VideoFrameHeader::Parse(packet, length);
            frame.key = header && header->keyFrame;
        }
        std::lock_guard queueHold(lock_);
        // A size change is queued even when 16 entries wait, since the decoder must be rebuilt for
        // it.
        if (queue_.size() >= kBacklog && !frame.newSize) {
            waitKey_ = true;  // the pictures in between are lost: only a key frame repairs them
        } else {
            queue_.push_back(std::move(frame));
            wake_.notify_one();
        }
    }
    return result.chunkLength;
}

void RemoteScreenView::Hide() {
    if (sink_) sink_->Hide();
}

void RemoteScreenView::Reset() {
    std::lock_guard hold(receiveLock_);
    reassembler_ = ScreenReassembler{};
}

void RemoteScreenView::Drain() {
    std::unique_lock hold(lock_);
    // busy_ covers the picture already taken off the queue but still being decoded.
    idle_.wait(hold, [this] { return (queue_.empty() && !busy_) || stopping_; });
}

void RemoteScreenView::Run() {
    std::unique_lock hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) break;
        Coded frame = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // Decoding runs unlocked so that Accept can keep queueing; Decode also takes lock_ itself
        // and would deadlock otherwise.
        hold.unlock();
        Decode(frame);
        hold.lock();
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
    idle_.notify_all();
}

void RemoteScreenView::Decode(Coded& frame) {
    if (frame.newSize) {
        decoder_ = std::make_unique<VideoDecoderHolder>(frame.width, frame.height);
        if (sink_) sink_->OnNewSize(frame.width, frame.height);
    }
    // A size change can arrive without a whole picture; then only the decoder is replaced.
    if (frame.bytes.empty() || !decoder_) return;
    {
        std::lock_guard hold(lock_);
        if (waitKey_ && !frame.key) return;
        if (frame.key) waitKey_ = false;
    }
    // Each picture gets its own buffer, so the sink may keep one while the next is decoded.
    auto picture = std::make_shared<ScreenPicture>();
    picture->width = frame.width;
    picture->height = frame.height;
    picture->pixels.resize(size_t(frame.width) * size_t(frame.height) * 3);
    if (decoder_->decoder.Decode(frame.bytes.data(), frame.bytes.size(), picture->pixels.data(),
                                 picture->pixels.size(), video::kCspRgb24) != 0)
        return;
    if (sink_) sink_->OnPicture(std::move(picture));
}

}  // namespace broadcast
