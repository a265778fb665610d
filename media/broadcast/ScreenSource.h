#pragma once
// CScreenSource: the screen broadcast's sender. A capture thread at idle priority reads the desktop,
// codes it as MPEG-4 and hands it to the sink in chunks of at most 10,240 bytes with a 250 ms pause
// before each; once, or continuously with the send queue as its gate.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "DesktopPicture.h"
#include "msg/MessageRegistry.h"
#include "ports/AVDest.h"
#include "ports/MediaPorts.h"
#include "sys/Sync.h"
#include "sys/Thread.h"
#include "video/VideoFrameCoder.h"

namespace broadcast {

// Posted to the notify window when the capture thread ends: wParam 0, lParam 0.
inline constexpr uint32_t WM_SCREENSENDDONE = 11021;

struct ScreenSourceLinks {
    std::function<std::unique_ptr<DesktopSource>()> desktop;  // the X11 desktop by default
    video::CoderFactory coders;                               // xvidcore by default
    std::function<uint32_t()> queueBytes;                     // SendQueueBytes by default
    std::function<void(uint32_t ms)> pause;                   // a sleep cut short by destruction
    std::function<void()> continuousEnded;                    // a continuous broadcast ended
};

class CScreenSource final : public ScreenCapturePort {
public:
    static constexpr uint32_t kChunkPauseMs = 250;
    // A continuous broadcast waits while the send queue holds more than this.
    static constexpr uint32_t kQueueGate = 31942;
    static constexpr uint32_t kGateStepMs = 10;
    static constexpr int kQuantizer = 12;

    using Links = ScreenSourceLinks;

    explicit CScreenSource(CAVDest* sink, Links links = {});
    ~CScreenSource() override;
    CScreenSource(const CScreenSource&) = delete;
    CScreenSource& operator=(const CScreenSource&) = delete;

    // Nothing while a capture runs.
    void Start(bool continuous, plat::ui::Hwnd notify);
    // The thread ends after the picture in progress.
    void Stop() override { running_ = false; }
    bool IsRunning() const { return running_.load(); }

    void StartContinuous(plat::ui::Hwnd notify) override { Start(true, notify); }
    void SendOnePicture(plat::ui::Hwnd notify) override { Start(false, notify); }

private:
    void CaptureThread();
    // One picture: false when the desktop could not be read or coded.
    bool SendPicture(DesktopSource& desktop);
    void Pause(uint32_t ms);

    CAVDest* sink_;
    Links links_;
    std::mutex lock_;
    std::atomic<bool> running_{false};
    bool continuous_ = false;
    plat::ui::Hwnd notify_;
    plat::Event quit_{true, false};
    plat::Thread thread_;
    // Capture-thread state.
    std::unique_ptr<video::VideoFrameCoder> coder_;
    int codedWidth_ = 0, codedHeight_ = 0;
    std::vector<uint8_t> picture_;
    std::vector<uint8_t> coded_;
    std::vector<uint8_t> chunk_;
};

}  // namespace broadcast
