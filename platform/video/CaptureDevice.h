#pragma once
// A camera as the video engine sees it: opened for one picture format and size, it hands every frame to a
// sink on its own streaming thread. Implemented by the V4L2 camera and the virtual camera.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sys/Export.h"

namespace plat {

class Clock;

// Four-character codes of the picture formats the engine asks cameras for (first character in the low byte).
constexpr uint32_t FourCc(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}
// RGB24: B, G, R bytes per pixel, rows bottom-up, no row padding.
inline constexpr uint32_t kFourCcRgb24 = FourCc('R', 'G', 'B', '3');
// I420: the Y plane, then U, then V, each chroma plane (width + 1) / 2 x (height + 1) / 2, rows top-down.
inline constexpr uint32_t kFourCcI420 = FourCc('I', '4', '2', '0');

// Bytes of one frame of the format, or 0 for a format the cameras do not deliver.
PLATFORM_API size_t CaptureFrameBytes(uint32_t fourcc, int width, int height);

// One picture size a camera offers, with the frame rate it reports for it (0 when unknown).
struct CaptureSize {
    int width = 0;
    int height = 0;
    int framesPerSecond = 0;
    friend bool operator==(const CaptureSize&, const CaptureSize&) = default;
};

class PLATFORM_API CaptureDevice {
public:
    using FrameSink = std::function<void(const uint8_t* frame, size_t length)>;
    virtual ~CaptureDevice() = default;
    // Sets the camera up for the format and size; false when it cannot deliver them.
    virtual bool Open(uint32_t fourcc, int width, int height) = 0;
    // The sizes the camera offers (each deliverable as RGB24).
    virtual std::vector<CaptureSize> Sizes() const = 0;
    // Starts the streaming thread; false when not opened or already started.
    virtual bool Start(FrameSink sink) = 0;
    // Stops streaming; the sink is not called once this returns.
    virtual void Stop() = 0;
};

// The device of that index: with PARLEVO_CAMERA=virtual the virtual camera is index 0 and the V4L2 capture
// nodes follow, as ListVideoCaptureDevices lists them. Null when there is no such device.
PLATFORM_API std::unique_ptr<CaptureDevice> MakeCaptureDevice(int index, Clock* clock = nullptr);

}  // namespace plat
