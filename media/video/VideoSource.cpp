#include "video/VideoSource.h"

#include <algorithm>

#include "base/ByteOrder.h"

#include "net/SendQueue.h"
#include "video/VideoFormats.h"

namespace video {

namespace {

std::tm LocalNow() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

int ClampQuantizer(int q) {
    if (q <= 0) return 8;
    return std::min(q, 31);
}

}  // namespace

CVideoSource::CVideoSource(CAVDest* sink, const VideoSourceSettings& settings, VideoSourceLinks links)
    : links_(std::move(links)),
      clock_(links_.clock ? links_.clock : &plat::SteadyClock::Instance()),
      packetizer_(sink, links_.coders),
      quality_(settings.quality),
      keyFactor_(settings.keyRate),
      width_(settings.width),
      height_(settings.height),
      device_(settings.device),
      fourcc_(settings.format ? settings.format : plat::kFourCcRgb24),
      // A configured rate of 0 or less would stop the pacing's arithmetic: it counts as 1.
      frameRate_(settings.frameRate > 0 ? settings.frameRate : 1) {
    if (!links_.queueBytes) links_.queueBytes = [] { return SendQueueBytes.load(); };
    if (!links_.localTime) links_.localTime = LocalNow;
    windowStart_ = clock_->NowMs();
    OpenCapture();
    packetizer_.Reset(width_, height_, quality_, keyFactor_, ColourSpaceOfFourCc(fourcc_));
    packetizer_.SetQuantizer(ClampQuantizer(quality_));
}

CVideoSource::~CVideoSource() {
    CloseCapture();
}

void CVideoSource::OpenCapture() {
    capture_ =
        std::make_unique<CVideoCap>(device_, width_, height_, fourcc_, links_.makeDevice, links_.clock);
    capture_->Hook(this, [this](const uint8_t* frame, size_t length) { OnFrame(frame, length); });
    capture_->SetFrameRate(links_.previewRate);
}

void CVideoSource::CloseCapture() {
    if (!capture_) return;
    capture_->Stop();
    capture_->Unhook(this);
    capture_.reset();
}

bool CVideoSource::IsOpen() const {
    return capture_ && capture_->IsOpen();
}

void CVideoSource::StartCapture() {
    std::lock_guard hold(lock_);
    if (capture_) capture_->Run();
}

void CVideoSource::Stop() {
    // Not under the lock: a frame being handled may need it before the capture can stop.
    if (capture_) capture_->Stop();
}

int CVideoSource::Reopen(int width, int height, uint32_t fourcc) {
    CloseCapture();
    std::lock_guard hold(lock_);
    width_ = width;
    height_ = height;
    fourcc_ = fourcc;
    OpenCapture();
    if (preview_)
        plat::ui::SendMessage(preview_, WM_VIDEOSIZE, 0,
                              static_cast<plat::ui::LPARAM>((width & 0xFFFF) | (height & 0xFFFF) << 16));
    capture_->Run();
    return packetizer_.Reset(width, height, quality_, keyFactor_, ColourSpaceOfFourCc(fourcc));
}

void CVideoSource::SetPreviewWindow(plat::ui::Hwnd window) {
    std::lock_guard hold(lock_);
    preview_ = window;
}
void CVideoSource::SetSendPaused(bool paused) {
    std::lock_guard hold(lock_);
    sendPaused_ = paused;
}
void CVideoSource::SetSendOff(bool off) {
    std::lock_guard hold(lock_);
    sendOff_ = off;
}
void CVideoSource::SetFileSourceActive(bool active) {
    std::lock_guard hold(lock_);
    fileSourceActive_ = active;
}
void CVideoSource::SetTimeStamp(bool on) {
    std::lock_guard hold(lock_);
    timeStamp_ = on;
}
void CVideoSource::SkipSeconds(int seconds) {
    std::lock_guard hold(lock_);
    skipFrames_ = std::max(0, seconds) * frameRate_;
}
void CVideoSource::SetFrameRate(int rate) {
    std::lock_guard hold(lock_);
    if (rate != 0) frameRate_ = rate < 0 ? 1 : rate;
}
void CVideoSource::SetQuality(int quality) {
    std::lock_guard hold(lock_);
    quality_ = std::clamp(quality, 1, 31);
    packetizer_.SetQuantizer(quality_);
}
void CVideoSource::SetKeyInterval(int factor) {
    std::lock_guard hold(lock_);
    if (factor != 0) keyFactor_ = factor;
    packetizer_.Reset(width_, height_, quality_, keyFactor_, ColourSpaceOfFourCc(fourcc_));
}

bool CVideoSource::HasDvFormat() const {
    return capture_ && capture_->HasDvFormat();
}

std::set<CaptureFormatRecord> CVideoSource::GetFormats() const {
    return capture_ ? capture_->GetFormats() : std::set<CaptureFormatRecord>{};
}

std::vector<std::pair<int, int>> CVideoSource::OfferedSizes() const {
    std::vector<std::pair<int, int>> sizes;
    // Width and height follow the 16-byte subtype of each format record.
    for (const CaptureFormatRecord& r : GetFormats())
        sizes.emplace_back(static_cast<int>(GetLE32(r.data() + 16)),
                           static_cast<int>(GetLE32(r.data() + 20)));
    return sizes;
}

void CVideoSource::OnFrame(const uint8_t* frameIn, size_t length) {
    // The frame must be what the coder will read: one whole picture of the opened format and size.
    uint32_t fourcc;
    int width, height;
    bool stamp;
    plat::ui::Hwnd preview;
    {
        std::lock_guard hold(lock_);
        fourcc = fourcc_;
        width = width_;
        height = height_;
        stamp = timeStamp_;
        preview = preview_;
    }
    if (length != plat::CaptureFrameBytes(fourcc, width, height)) return;
    uint8_t* frame = const_cast<uint8_t*>(frameIn);  // the dealer's pooled copy, ours during the call

    // 1. The stamp is laid over RGB24 pictures only: in other layouts its bytes would be noise.
    if (stamp && fourcc == plat::kFourCcRgb24 && width <= TimeStamp::kMaxWidth) {
        stamp_.Render(TimeStamp::Text(links_.localTime()), width);
        stamp_.Apply(frame, width, height);
    }
    // 2. The preview: lent for at most 200 ms; a send withdrawn at the time-out never touches the frame.
    if (preview) {
        VideoPicture picture{frame, width, height, length};
        plat::ui::LRESULT answer = 0;
        const bool ran =
            plat::ui::SendMessageTimeout(preview, WM_VIDEOFRAME, PreviewFormatOfFourCc(fourcc),
                                         reinterpret_cast<plat::ui::LPARAM>(&picture), 200, &answer);
        if (ran && answer == 0) return;
    }
    // 3..8. The send decision and the coding, under the lock.
    const uint32_t now = clock_->NowMs();
    std::lock_guard hold(lock_);
    if (fourcc != fourcc_ || width != width_ || height != height_) return;  // reopened meanwhile
    if (!SendDecision(now)) return;
    packetizer_.Encode(frame);
}

bool CVideoSource::SendDecision(uint32_t now) {
    if (sendOff_ || fileSourceActive_ || sendPaused_) return false;
    if (skipFrames_ > 0) {
        --skipFrames_;
        return false;
    }
    // Bandwidth: above twice the limit nothing goes, above the limit every other frame; a queue holding
    // more than 2.5 largest frames drops frames until it drains.
    const double rate = links_.tcpSendKbps ? links_.tcpSendKbps() : 0.0;
    const double maxFlux = links_.maxFlux;
    ++rateToggle_;
    const bool overRate = rate > 2 * maxFlux || (rateToggle_ % 2 == 0 && rate > maxFlux);
    const bool queueFull = packetizer_.LargestFrame() * 2.5 < static_cast<double>(links_.queueBytes());
    if (overRate || queueFull) {
        events_.Add(now, false);
        return false;
    }
    if (!PaceFrame(now, windowStart_, passed_, frameRate_)) return false;
    events_.Add(now, true);
    if (++stepCount_ > 10) {
        stepCount_ = 0;
        int q = events_.Step(packetizer_.Quantizer());
        q = std::clamp(q, quality_ - 2, quality_ + 2);
        packetizer_.SetQuantizer(std::clamp(q, 1, 31));
    }
    return true;
}

}  // namespace video
