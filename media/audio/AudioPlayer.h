#pragma once
// CAudioPlayer: the program's sound output. A stream of four 640-byte segments is refilled on the
// playout thread; each refill asks the GetSnippet observers twice for one block and plays what they wrote
// (silence when they wrote less than a segment).
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "ObserverList.h"
#include "StreamingSound.h"
#include "base/LoopBuffer.h"
#include "ports/MediaPorts.h"
#include "sys/Sync.h"

// The stream's source: the ring of mixed sound, refilled through a callback before each read.
class PlayoutSource final : public SoundSource {
public:
    explicit PlayoutSource(std::function<void()> refill) : refill_(std::move(refill)) {}
    // Raises the refill twice, then takes exactly size bytes, or gives silence and keeps what is queued.
    int Read(uint8_t* buffer, uint32_t size, uint32_t* read) override;
    int Reset() override { return 0; }
    plat::audio::PcmFormat GetFormat() const override { return {}; }
    CLoopBuffer& Ring() { return ring_; }
    void EnableRefill(bool on) { refillOn_ = on; }

private:
    std::function<void()> refill_;
    std::atomic<bool> refillOn_{false};
    CLoopBuffer ring_;
};

class CAudioPlayer final : public AudioPlayoutPort {
public:
    static constexpr int kSegments = 4;
    static constexpr int kSegmentBytes = 640;

    // Plays on the device (null: the sound manager's); without a device, or when the stream cannot be
    // made, IsOk() is false and nothing plays.
    explicit CAudioPlayer(std::shared_ptr<plat::audio::SoundDevice> device = nullptr);
    ~CAudioPlayer() override;

    bool IsOk() const override { return ok_; }
    void AddObserverFirst(SnippetObserver* observer) override;
    void RemoveObserver(SnippetObserver* observer) override;
    void Write(const uint8_t* data, uint32_t length) override;

    // One refill of the segment just played, as the playout thread does on each notification.
    int Refill() { return stream_ ? stream_->HandleNotification() : -1; }

private:
    void RaiseGetSnippet();
    void PlayoutLoop();

    std::shared_ptr<plat::audio::SoundDevice> device_;
    PlayoutSource source_;
    plat::Event notify_{false, false};
    std::unique_ptr<StreamingSound> stream_;
    ObserverList<SnippetObserver*> observers_;
    std::atomic<bool> running_{false};
    bool ok_ = false;
    std::thread thread_;
};
