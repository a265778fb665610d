#pragma once
// A sound device without hardware: capture comes from a feed (WAV file, tone generator, sample buffer or
// silence), playout goes to a tap (WAV file or nowhere), and both buffers move with a clock: the steady
// clock on a pacing thread of its own, or a manual clock that a test moves and then calls Pump().
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/SoundDevice.h"
#include "sys/Clock.h"

namespace plat::audio {

class VirtualBuffer;

class PLATFORM_API VirtualSoundDevice final : public SoundDevice {
public:
    // Writes `count` captured samples into `out`.
    using Feed = std::function<void(int16_t* out, size_t count)>;
    // Receives `count` played samples.
    using Tap = std::function<void(const int16_t* samples, size_t count)>;

    // clock null: the steady clock with a pacing thread; otherwise nothing moves until Pump().
    explicit VirtualSoundDevice(Feed feed = {}, Tap tap = {}, Clock* clock = nullptr);
    ~VirtualSoundDevice() override;

    std::unique_ptr<OutputBuffer> CreateOutput(const PcmFormat& format, uint32_t bytes) override;
    std::unique_ptr<CaptureBuffer> CreateCapture(const PcmFormat& format, uint32_t bytes) override;
    std::vector<std::string> CaptureDeviceNames() override { return {"Virtual microphone"}; }

    // Moves every running buffer up to the clock's present.
    void Pump();

    // Feeds and taps.
    static Feed Silence();
    static Feed Tone(double hertz, int amplitude, int rate);
    // The samples once, then silence.
    static Feed Samples(std::vector<int16_t> samples);
    static Feed WavFile(const std::string& path);  // silence when it cannot be read
    static Tap WavRecorder(const std::string& path, const PcmFormat& format);

private:
    friend class VirtualBuffer;
    void Attach(VirtualBuffer* buffer);
    void Detach(VirtualBuffer* buffer);
    void PaceLoop();

    Feed feed_;
    Tap tap_;
    Clock* clock_;
    std::mutex lock_;  // buffers_, and every buffer's movement
    std::vector<VirtualBuffer*> buffers_;
    std::atomic<bool> running_{true};
    std::thread pacer_;
};

}  // namespace plat::audio
