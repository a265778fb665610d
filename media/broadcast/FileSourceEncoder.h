#pragma once
// FileSourceEncoder: codes the pictures of a played media file like camera video. Frames are paced to
// the media frame rate in 10-second windows and dropped while paused, while the send queue is long, or
// while the incoming format is one the coder cannot take.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "ports/AVDest.h"
#include "ports/MediaPorts.h"
#include "sys/Clock.h"
#include "video/VideoPacketizer.h"

namespace broadcast {

struct FileSourceEncoderLinks {
    video::CoderFactory coders;            // xvidcore by default
    plat::Clock* clock = nullptr;          // the steady clock by default
    std::function<uint32_t()> queueBytes;  // SendQueueBytes by default
};

class FileSourceEncoder final : public FileVideoEncoderPort {
public:
    using Links = FileSourceEncoderLinks;
    static constexpr uint32_t kWindowMs = 10000;

    FileSourceEncoder(CAVDest* sink, int quality, int keyFactor, Links links = {});

    // Under the lock: a non-zero quality and a non-zero frame rate are stored; the quantizer becomes the
    // quality (<= 0 gives 8, >= 32 gives 31).
    void SetQuality(int quality, int frameRate);
    // Frames of width x height x bits / 8 bytes follow. 16, 24 and 32 bits code as RGB555, RGB24 and
    // RGB32; any other depth, or a size the coder refuses, leaves the format invalid and its frames are
    // dropped until a valid format is set.
    void SetFormat(int width, int height, int bits);
    void SetPaused(bool paused);
    // Takes and releases the lock: a frame being coded is finished when this returns.
    void WaitIdle();
    // One picture of the current format (frameBytes long); paced, gated and coded.
    void OnFrame(const uint8_t* frame);

    // FileVideoEncoderPort
    void SetQuality(int quality) override { SetQuality(quality, 0); }
    void SetFrameRate(int frameRate) override;

    int Quality() const { return quality_; }
    int FrameRate() const { return frameRate_; }
    int Quantizer() const { return packetizer_.Quantizer(); }
    bool FormatValid() const { return formatValid_; }
    size_t FrameBytes() const { return frameBytes_; }

private:
    std::mutex lock_;
    Links links_;
    video::VideoPacketizer packetizer_;
    bool paused_ = true;
    int quality_;
    int frameRate_ = 15;
    int keyFactor_;
    size_t frameBytes_ = 0;
    int width_ = 0, height_ = 0, bits_ = 0;
    bool formatValid_ = false;
    bool windowStarted_ = false;
    uint32_t windowStart_ = 0;
    uint32_t passed_ = 0;
};

}  // namespace broadcast
