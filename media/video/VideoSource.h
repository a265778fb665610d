#pragma once
// CVideoSource: the camera's side of a meeting. Each captured frame is stamped, previewed, weighed against
// the connection's bandwidth and the frame rate, and coded into a video packet for the meeting core; the
// quantizer follows how many frames had to be dropped.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>

#include "msg/MessageRegistry.h"
#include "ports/AVDest.h"
#include "ports/MediaPorts.h"
#include "sys/Clock.h"
#include "video/FrameEventWindow.h"
#include "video/TimeStamp.h"
#include "video/VideoCap.h"
#include "video/VideoPacketizer.h"

namespace video {

// What a source reads of its surroundings; every member has a default for the program.
struct VideoSourceLinks {
    CVideoCap::DeviceMaker makeDevice;     // the machine's cameras by default
    plat::Clock* clock = nullptr;          // the steady clock by default
    CoderFactory coders;                   // xvidcore by default
    std::function<double()> tcpSendKbps;   // the meeting connection's send rate; 0 when not given
    int maxFlux = 2000;                    // "max_flux": kbit/s the video may take
    int previewRate = 30;                  // "preview_framerate"
    std::function<uint32_t()> queueBytes;  // bytes waiting to be sent; SendQueueBytes by default
    std::function<std::tm()> localTime;    // the local time for the stamp
};

class CVideoSource final : public VideoCapturePort {
public:
    CVideoSource(CAVDest* sink, const VideoSourceSettings& settings, VideoSourceLinks links = {});
    ~CVideoSource() override;

    // VideoCapturePort
    bool IsOpen() const override;
    void StartCapture() override;
    void Stop() override;
    void PauseSending(bool pause) override { SetSendOff(pause); }
    void SetPreviewWindow(plat::ui::Hwnd window) override;
    void SetTimeOverlay(bool on) override { SetTimeStamp(on); }
    void SkipFrames(int seconds) override { SkipSeconds(seconds); }

    int Reopen(int width, int height, uint32_t fourcc) override;
    void SetSendPaused(bool paused);
    void SetSendOff(bool off);
    void SetFileSourceActive(bool active);
    void SetTimeStamp(bool on);
    void SkipSeconds(int seconds);
    // 0 keeps the current value; a negative rate counts as 1.
    void SetFrameRate(int rate) override;
    // Clamped to 1..31; also the quantizer from now on.
    void SetQuality(int quality) override;
    // 0 keeps the current factor; the coder is rebuilt.
    void SetKeyInterval(int factor);
    void SetGreyscale(bool on) { packetizer_.SetGreyscale(on); }
    bool GetGreyscale() const { return packetizer_.Greyscale(); }
    bool HasDvFormat() const;
    std::set<CaptureFormatRecord> GetFormats() const;
    std::vector<std::pair<int, int>> OfferedSizes() const override;

    // The frame handler (the capture delivery thread); public so that tests can drive it directly.
    void OnFrame(const uint8_t* frame, size_t length);

    int Quality() const { return quality_; }
    int FrameRate() const { return frameRate_; }
    int KeyFactor() const { return keyFactor_; }
    int SkipCount() const { return skipFrames_; }
    VideoPacketizer& Packetizer() { return packetizer_; }
    CVideoCap* Capture() { return capture_.get(); }

private:
    void OpenCapture();
    void CloseCapture();
    bool SendDecision(uint32_t now);

    VideoSourceLinks links_;
    plat::Clock* clock_;
    mutable std::recursive_mutex lock_;
    std::unique_ptr<CVideoCap> capture_;
    VideoPacketizer packetizer_;
    FrameEventWindow events_;
    TimeStamp stamp_;
    bool sendPaused_ = false;
    bool sendOff_ = true;
    bool fileSourceActive_ = false;
    bool timeStamp_ = false;
    plat::ui::Hwnd preview_;
    int quality_;
    int keyFactor_;
    int width_, height_;
    int device_;
    uint32_t fourcc_;
    int frameRate_;
    int skipFrames_ = 0;
    uint32_t windowStart_ = 0;
    int passed_ = 0;
    uint32_t rateToggle_ = 0;
    int stepCount_ = 0;
};

}  // namespace video
