/*
 * Captures, codes and sends desktop pictures on a thread of its own. Start launches CaptureThread,
 * which calls SendPicture once or in a loop; each picture is grabbed, encoded, cut by PlanChunks
 * and passed to the sink chunk by chunk. Clearing running_ ends the loop between pictures, while
 * quit_, set only by the destructor, also cuts a picture short. The sink and the continuousEnded
 * link are called on the capture thread.
 */
#include "ScreenSource.h"

#include "ScreenChunks.h"
#include "base/AppLogger.h"
#include "net/SendQueue.h"
#include "video/VideoFormats.h"
#include "video/XvidEncoder.h"

namespace broadcast {

namespace {

// This goes to the coder only; the real picture rate follows from the chunk pauses and the queue
// gate.
constexpr float kFrameRate = 30.0f;
constexpr int kBitRate = 614400;
constexpr int kKeyFactor = 20;

}  // namespace

CScreenSource::CScreenSource(CAVDest* sink, Links links) : sink_(sink), links_(std::move(links)) {
    if (!links_.desktop) links_.desktop = [] { return MakeX11Desktop(); };
    if (!links_.coders) links_.coders = video::XvidEncoder::Factory();
    if (!links_.queueBytes) links_.queueBytes = [] { return SendQueueBytes.load(); };
}

CScreenSource::~CScreenSource() {
    running_ = false;
    quit_.Set();
    thread_.Join();
}

void CScreenSource::Pause(uint32_t ms) {
    if (links_.pause)
        links_.pause(ms);
    else
        quit_.Wait(ms);
}

void CScreenSource::Start(bool continuous, plat::ui::Hwnd notify) {
    std::lock_guard hold(lock_);
    if (running_) return;
    // The join comes before running_ is set, because the old thread clears running_ as it ends and
    // would stop the new run.
    thread_.Join();  // the last run has ended; its thread is collected
    continuous_ = continuous;
    notify_ = notify;
    running_ = true;
    thread_.Start("ScreenSource", plat::ThreadPriority::Idle, [this] { CaptureThread(); });
}

void CScreenSource::CaptureThread() {
    AppLogger::Instance().Printf("CScreenSource::CapThread begin");
    std::unique_ptr<DesktopSource> desktop = links_.desktop();
    if (!desktop || !desktop->Open()) {
        AppLogger::Instance().Printf("CScreenSource::CapThread: the desktop cannot be captured");
        // There is no early return: the loop is skipped, but the notify window and continuousEnded
        // still learn of the end.
        running_ = false;
    }
    while (running_) {
        if (!SendPicture(*desktop)) break;
        if (!continuous_) break;
        while (running_ && links_.queueBytes() > kQueueGate) Pause(kGateStepMs);
        if (quit_.IsSet()) break;
    }
    // Cleared before the message is posted, so a handler that calls Start again is not refused.
    running_ = false;
    if (notify_) plat::ui::PostMessage(notify_, WM_SCREENSENDDONE, 0, 0);
    if (continuous_ && links_.continuousEnded) links_.continuousEnded();
    AppLogger::Instance().Printf("CScreenSource::CapThread end");
}

bool CScreenSource::SendPicture(DesktopSource& desktop) {
    const int w = desktop.Width(), h = desktop.Height();
    if (!coder_ || w != codedWidth_ || h != codedHeight_) {
        video::CoderParams params;
        params.width = w;
        params.height = h;
        params.frameRate = kFrameRate;
        params.bitRate = kBitRate;
        params.keyFactor = kKeyFactor;
        coder_ = links_.coders(params);
        codedWidth_ = w;
        codedHeight_ = h;
        picture_.assign(size_t(w) * size_t(h) * 3 + 1000, 0);
        coded_.assign(size_t(w) * size_t(h) * 4, 0);
    }
    if (!coder_ || !desktop.Grab(picture_.data())) return false;
    // intra stays -1 if the coder reports no frame type; only 1 marks the chunks as a key frame.
    int length = 0, intra = -1;
    if (coder_->Encode(picture_.data(), coded_.data(), coded_.size(), &length, &intra, kQuantizer,
                       video::kCspRgb24, false) != 0 ||
        length <= 0)
        return false;
    const auto total = static_cast<uint32_t>(length);
    for (const ChunkSpan& span : PlanChunks(total)) {
        // A 25,000-byte picture makes three chunks and so spends 750 ms in pauses.
        Pause(kChunkPauseMs);
        if (quit_.IsSet()) return false;
        BuildChunk(uint32_t(w), uint32_t(h), total, intra == 1, span, coded_.data(), chunk_);
        if (sink_)
            sink_->OnScreenData(reinterpret_cast<const char*>(chunk_.data()),
                                static_cast<unsigned>(chunk_.size()));
    }
    return true;
}

}  // namespace broadcast
