#pragma once
// A V4L2 camera through libv4l2, which converts what the device really offers (YUYV, MJPEG and the rest)
// into BGR24 or YUV 4:2:0; the BGR24 rows are turned bottom-up as the engine's RGB24 frames are.
#include <linux/videodev2.h>

#include <atomic>
#include <filesystem>
#include <vector>

#include "sys/Thread.h"
#include "video/CaptureDevice.h"

namespace plat {

class PLATFORM_API V4l2Camera final : public CaptureDevice {
public:
    explicit V4l2Camera(std::filesystem::path node);
    ~V4l2Camera() override;

    bool Open(uint32_t fourcc, int width, int height) override;
    std::vector<CaptureSize> Sizes() const override;
    bool Start(FrameSink sink) override;
    void Stop() override;

private:
    void Run();

    std::filesystem::path node_;
    int fd_ = -1;
    uint32_t fourcc_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<CaptureSize> sizes_;
    FrameSink sink_;
    std::atomic<bool> running_{false};
    Thread thread_;
};

// The picture sizes of a device's frame-size enumeration: discrete sizes as they are, stepwise and
// continuous ranges as the usual camera sizes that fall inside them; each size once, smallest first.
PLATFORM_API std::vector<CaptureSize> SizesFromFrameSizes(const std::vector<v4l2_frmsizeenum>& frameSizes);

}  // namespace plat
