#pragma once
// The virtual camera: clock-paced frames of a moving test pattern with the frame number drawn in as a row
// of black and white cells, so that a receiver can read the number back after lossy coding.
#include <atomic>
#include <cstdint>

#include "sys/Clock.h"
#include "sys/Sync.h"
#include "sys/Thread.h"
#include "video/CaptureDevice.h"

namespace plat {

class PLATFORM_API VirtualCamera final : public CaptureDevice {
public:
    static constexpr int kFramesPerSecond = 30;
    static constexpr int kCounterBits = 16;
    // The counter cells: a band of this many rows below the top of the picture.
    static constexpr int kCounterTop = 4;
    static constexpr int kCounterRows = 16;

    explicit VirtualCamera(Clock* clock = nullptr, int framesPerSecond = kFramesPerSecond);
    ~VirtualCamera() override;

    bool Open(uint32_t fourcc, int width, int height) override;
    std::vector<CaptureSize> Sizes() const override;
    bool Start(FrameSink sink) override;
    void Stop() override;

    // Draws frame number n of the pattern into out (CaptureFrameBytes of the format and size).
    static void DrawFrame(uint32_t fourcc, int width, int height, uint32_t n, uint8_t* out);

private:
    void Run();

    Clock* clock_;
    int framesPerSecond_;
    uint32_t fourcc_ = 0;
    int width_ = 0;
    int height_ = 0;
    FrameSink sink_;
    std::atomic<bool> running_{false};
    Event wake_{true, false};
    Thread thread_;
};

// Reads the frame number back from a top-down picture with 3 or 4 bytes per pixel (B, G, R first) or
// from an I420 picture's Y plane (bytesPerPixel 1); -1 when a cell is neither clearly dark nor bright.
PLATFORM_API int64_t ReadVirtualFrameCounter(const uint8_t* topRow, int width, int height, int bytesPerPixel,
                                             long stride);

}  // namespace plat
