/*
 * Moves captured sound through one ring between two threads: the capture loop reads the device
 * into the sink, whose event wakes the consumer loop to hand out blocks. Start and Stop switch the
 * reading and empty the ring, while the device itself runs from construction to destruction.
 * Shutdown has to end both threads before the ring and the capture buffer go.
 */
#include "AudioRecorder.h"

#include "SoundManager.h"

namespace {
// Threads look at their stop flag at least this often.
constexpr uint32_t kWakeMs = 100;
constexpr uint32_t kConsumerStartMs = 200;
}  // namespace

int CaptureSink::Write(uint32_t length, const uint8_t* data, uint32_t* written) {
    ring_.Write(data, static_cast<int32_t>(length));
    if (written) *written = length;
    data_.Set();
    return 0;
}

CAudioRecorder::CAudioRecorder(std::shared_ptr<plat::audio::SoundDevice> device, bool threads) {
    if (!device) device = CSoundManager::GetSoundManager().Device();
    if (threads) consumerThread_ = std::thread([this] { ConsumerLoop(); });
    // On failure the consumer thread is already running, so Shutdown joins each thread only if it
    // was started.
    if (capture_.Create(device) != sound::kOk || capture_.CreateBuffer(&sink_, &notify_) != sound::kOk)
        return;
    capture_.Start(true);
    if (threads) captureThread_ = std::thread([this] { CaptureLoop(); });
    created_ = true;
}

CAudioRecorder::~CAudioRecorder() {
    Shutdown();
    capture_.Start(false);
    capture_.Release();
}

void CAudioRecorder::Shutdown() {
    recording_ = false;
    sink_.Ring().Reset();
    // Set before the three events, so that a thread woken by one of them sees it and leaves.
    stop_ = true;
    stopEvent_.Set();
    notify_.Set();
    sink_.DataEvent().Set();
    if (captureThread_.joinable()) captureThread_.join();
    if (consumerThread_.joinable()) consumerThread_.join();
}

void CAudioRecorder::Start() {
    // Emptied before the flag goes up, so blocks left from an earlier recording are not delivered
    // as new.
    sink_.Ring().Reset();
    recording_ = true;
}

void CAudioRecorder::Stop() {
    recording_ = false;
    sink_.Ring().Reset();
}

void CAudioRecorder::CaptureLoop() {
    while (!stop_) {
        notify_.Wait(kWakeMs);
        if (stop_) break;
        if (recording_) capture_.ReadAvailable();
    }
}

void CAudioRecorder::ConsumerLoop() {
    stopEvent_.Wait(kConsumerStartMs);
    while (!stop_) {
        sink_.DataEvent().Wait(kWakeMs);
        if (stop_) break;
        ConsumeQueued();
    }
}

void CAudioRecorder::ConsumeQueued() {
    // With 3,520 bytes queued, one skip leaves 3,200, which is ten blocks.
    CLoopBuffer& ring = sink_.Ring();
    while (ring.Count() > kMaxQueuedBytes) ring.Skip(kBlockBytes);
    short block[kBlockBytes / 2];
    while (ring.Read(block, kBlockBytes) == 0) {
        OnRecord(block, kBlockBytes);
        const char* pcm = reinterpret_cast<const char*>(block);
        observers_.Raise([&](const Observer& o) { return o(pcm, kBlockBytes) != 0; });
    }
}
