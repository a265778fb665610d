#pragma once
// CAudioRecorder: runs the capture device all the time and, while recording, hands every 320-byte block
// to its OnRecord and then to the observers of its AudioRecEvent (newest first, until one returns
// non-zero). A capture thread moves whole units into the capture ring; a consumer thread takes blocks out.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "ObserverList.h"
#include "SoundCapture.h"
#include "base/LoopBuffer.h"
#include "ports/MediaPorts.h"
#include "sys/Sync.h"

// The capture buffer's sink: appends to the capture ring and wakes the consumer.
class CaptureSink final : public SoundSink {
public:
    int Write(uint32_t length, const uint8_t* data, uint32_t* written) override;
    plat::audio::PcmFormat GetFormat() const override { return {}; }
    CLoopBuffer& Ring() { return ring_; }
    plat::Event& DataEvent() { return data_; }

private:
    CLoopBuffer ring_;
    plat::Event data_{false, false};
};

class CAudioRecorder : public AudioCapturePort {
public:
    static constexpr int kBlockBytes = 320;
    static constexpr int kMaxQueuedBytes = 3200;
    using Observer = std::function<int(const char* pcm, int bytes)>;

    // Captures from the device (null: the sound manager's). Without threads nothing moves by itself:
    // tests write to Sink() and call ConsumeQueued().
    explicit CAudioRecorder(std::shared_ptr<plat::audio::SoundDevice> device = nullptr, bool threads = true);
    ~CAudioRecorder() override;

    bool IsCreated() const override { return created_; }
    void Start() override;
    void Stop() override;

    void HookAudioRecEvent(const void* owner, Observer observer) {
        observers_.HookFirst(owner, std::move(observer));
    }
    void UnhookAudioRecEvent(const void* owner) { observers_.Unhook(owner); }

    CaptureSink& Sink() { return sink_; }
    // The consumer's work on one wake-up: oldest blocks dropped while more than ten are queued, then every
    // whole block to OnRecord and the observers.
    void ConsumeQueued();

protected:
    // One block (320 bytes), on the consumer thread; may change it for the observers.
    virtual void OnRecord(short* pcm, int bytes) = 0;
    // Ends both threads; the most derived class calls it before its own members go.
    void Shutdown();

private:
    void CaptureLoop();
    void ConsumerLoop();

    CaptureSink sink_;
    SoundCapture capture_;
    plat::Event notify_{false, false};
    plat::Event stopEvent_{true, false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> recording_{false};
    bool created_ = false;
    ObserverList<Observer> observers_;
    std::thread captureThread_;
    std::thread consumerThread_;
};
