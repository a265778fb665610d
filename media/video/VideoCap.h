#pragma once
// CVideoCap: one camera opened for one picture format and size. Its dealer hands the newest frame to the
// OnCapture handlers on the delivery thread; Stop returns only when no delivery is in progress.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <vector>

#include "sys/Clock.h"
#include "video/CaptureDevice.h"
#include "video/VideoCapDealer.h"

namespace video {

// One capture format as the quality dialog lists it: subtype GUID (16 bytes), four values recorded with
// it (width, height, frames per second, bit count), and the picture's 40-byte bitmap info header.
using CaptureFormatRecord = std::array<uint8_t, 72>;

class CVideoCap {
public:
    using Handler = std::function<void(const uint8_t* frame, size_t length)>;
    using DeviceMaker = std::function<std::unique_ptr<plat::CaptureDevice>(int device)>;

    enum State : int { kIdle = 0, kCapturing = 1, kDelivering = 2 };

    // Opens the device for the format (a four-character code) and size; makeDevice defaults to the
    // machine's devices (the virtual camera when it is selected).
    CVideoCap(int device, int width, int height, uint32_t fourcc, DeviceMaker makeDevice = {},
              plat::Clock* clock = nullptr);
    virtual ~CVideoCap();
    CVideoCap(const CVideoCap&) = delete;
    CVideoCap& operator=(const CVideoCap&) = delete;

    bool IsOpen() const { return opened_; }
    // 0, or -1 when already running or not opened.
    int Run();
    // 0, or -1 when not running; waits until a delivery in progress has ended.
    int Stop();
    void SetFrameRate(int rate) { dealer_->SetFrameRate(rate); }
    int FrameRate() const { return dealer_->FrameRate(); }
    // No camera here offers DV video.
    bool HasDvFormat() const { return false; }
    // The RGB24 formats the device offers, ordered by their bytes, each once.
    std::set<CaptureFormatRecord> GetFormats() const;

    // Handlers are added at the head of the list and removed by target; only while stopped.
    void Hook(const void* target, Handler handler);
    void Unhook(const void* target);

    VideoCapDealer& Dealer() { return *dealer_; }

    // The record of one RGB24 size.
    static CaptureFormatRecord MakeFormatRecord(const plat::CaptureSize& size);

private:
    void RaiseOnCapture(const uint8_t* frame, size_t length);

    int width_, height_;
    uint32_t fourcc_;
    std::unique_ptr<plat::CaptureDevice> device_;
    bool opened_ = false;
    bool running_ = false;
    std::atomic<int> state_{kIdle};
    std::list<std::pair<const void*, Handler>> handlers_;
    std::unique_ptr<VideoCapDealer> dealer_;
};

}  // namespace video
