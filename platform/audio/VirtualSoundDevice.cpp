/*
 * Simulates sound hardware by turning elapsed clock time into frames moved through ring buffers.
 * Each buffer registers itself with the device, and Pump, called by the pacing thread or by the
 * owner of a manual clock, brings the running ones up to date. Capture buffers draw from the
 * shared feed and output buffers pass what they played to the shared tap. Both callbacks run with
 * lock_ held, so they must not pump the device or create, start or destroy its buffers. The device
 * must outlive its buffers, which use it even in their destructors.
 */
#include "audio/VirtualSoundDevice.h"

#include <algorithm>
#include <cmath>

#include "audio/CursorRing.h"
#include "audio/WavFile.h"

namespace plat::audio {

// One output or capture buffer of the virtual device: its cursor follows the clock from Play/Start on.
class VirtualBuffer final : public RingDeviceBuffer {
public:
    // The device moves in whole milliseconds: the next one is committed.
    VirtualBuffer(VirtualSoundDevice& device, const PcmFormat& format, uint32_t bytes, bool capture)
        : RingDeviceBuffer(format, bytes,
                           static_cast<uint32_t>(format.BytesPerSecond() / 1000 + format.BlockAlign())),
          device_(device),
          capture_(capture) {
        device_.Attach(this);
    }
    // Waits on the lock for a Pump under way, after which the device no longer holds this pointer.
    ~VirtualBuffer() override { device_.Detach(this); }

    // Takes no lock, so a move already under way still completes.
    void Stop() override { running_ = false; }

    // Called under the device's lock.
    void AdvanceTo(uint32_t nowMs) {
        if (!running_) return;
        // Counting from the start keeps rounding from adding up: at 11,025 Hz, 1 ms gives 11
        // frames but 1000 ms give 11,025, not 11,000. The unsigned difference stays right when the
        // millisecond counter wraps.
        const uint64_t due = static_cast<uint64_t>(static_cast<uint32_t>(nowMs - startMs_)) *
                             static_cast<uint64_t>(format_.samplesPerSecond) / 1000;
        if (due <= frames_) return;
        const size_t count = static_cast<size_t>(due - frames_) * static_cast<size_t>(format_.channels);
        frames_ = due;
        scratch_.resize(count);
        if (capture_) {
            if (device_.feed_)
                device_.feed_(scratch_.data(), count);
            else
                std::fill(scratch_.begin(), scratch_.end(), 0);
            ring_.Capture(reinterpret_cast<const uint8_t*>(scratch_.data()),
                          static_cast<uint32_t>(count * 2));
        } else {
            ring_.Play(reinterpret_cast<uint8_t*>(scratch_.data()), static_cast<uint32_t>(count * 2));
            if (device_.tap_) device_.tap_(scratch_.data(), count);
        }
    }

private:
    // Starting a running buffer changes nothing; starting a stopped one counts from the present,
    // so the pause is not made up.
    bool Begin() override {
        std::lock_guard<std::mutex> hold(device_.lock_);
        if (running_) return true;
        startMs_ = device_.clock_ ? device_.clock_->NowMs() : TickCount();
        frames_ = 0;
        running_ = true;
        return true;
    }

    VirtualSoundDevice& device_;
    bool capture_;
    std::atomic<bool> running_{false};
    uint32_t startMs_ = 0;
    uint64_t frames_ = 0;
    std::vector<int16_t> scratch_;
};

VirtualSoundDevice::VirtualSoundDevice(Feed feed, Tap tap, Clock* clock)
    : feed_(std::move(feed)), tap_(std::move(tap)), clock_(clock) {
    // Started in the body, when the members the thread uses are all built.
    if (!clock_) pacer_ = std::thread([this] { PaceLoop(); });
}

VirtualSoundDevice::~VirtualSoundDevice() {
    // The thread must end before the members it uses are destroyed.
    running_ = false;
    if (pacer_.joinable()) pacer_.join();
}

std::unique_ptr<OutputBuffer> VirtualSoundDevice::CreateOutput(const PcmFormat& format, uint32_t bytes) {
    // The buffers move int16_t samples, two bytes each, so other widths are refused.
    if (format.bitsPerSample != 16 || bytes == 0) return nullptr;
    return std::make_unique<VirtualBuffer>(*this, format, bytes, false);
}

std::unique_ptr<CaptureBuffer> VirtualSoundDevice::CreateCapture(const PcmFormat& format, uint32_t bytes) {
    if (format.bitsPerSample != 16 || bytes == 0) return nullptr;
    return std::make_unique<VirtualBuffer>(*this, format, bytes, true);
}

void VirtualSoundDevice::Attach(VirtualBuffer* buffer) {
    std::lock_guard<std::mutex> hold(lock_);
    buffers_.push_back(buffer);
}

void VirtualSoundDevice::Detach(VirtualBuffer* buffer) {
    std::lock_guard<std::mutex> hold(lock_);
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
}

void VirtualSoundDevice::Pump() {
    std::lock_guard<std::mutex> hold(lock_);
    // Read under the lock: a buffer started between an earlier reading and the lock would have a
    // start after now, and the unsigned difference would become huge.
    const uint32_t now = clock_ ? clock_->NowMs() : TickCount();
    for (VirtualBuffer* b : buffers_) b->AdvanceTo(now);
}

void VirtualSoundDevice::PaceLoop() {
    while (running_) {
        Pump();
        // A late wake-up loses nothing, since the next Pump moves by elapsed time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

VirtualSoundDevice::Feed VirtualSoundDevice::Silence() {
    return [](int16_t* out, size_t count) { std::fill(out, out + count, 0); };
}

VirtualSoundDevice::Feed VirtualSoundDevice::Tone(double hertz, int amplitude, int rate) {
    // Held by pointer so that copies of the feed continue one wave. At 440 Hz and rate 11,025 a
    // step is about 0.25 radians, some 25 samples a cycle.
    auto phase = std::make_shared<double>(0.0);
    return [=](int16_t* out, size_t count) {
        const double step = 2 * M_PI * hertz / rate;
        for (size_t i = 0; i < count; ++i) {
            out[i] = static_cast<int16_t>(amplitude * std::sin(*phase));
            *phase = std::fmod(*phase + step, 2 * M_PI);
        }
    };
}

VirtualSoundDevice::Feed VirtualSoundDevice::Samples(std::vector<int16_t> samples) {
    auto data = std::make_shared<std::vector<int16_t>>(std::move(samples));
    // Copies of the feed share this position, so a sample is handed out once.
    auto at = std::make_shared<size_t>(0);
    return [data, at](int16_t* out, size_t count) {
        for (size_t i = 0; i < count; ++i) out[i] = *at < data->size() ? (*data)[(*at)++] : 0;
    };
}

VirtualSoundDevice::Feed VirtualSoundDevice::WavFile(const std::string& path) {
    auto wav = ReadWav(path);
    // Only the samples are used; the file's rate and channel count are not applied.
    return Samples(wav ? std::move(wav->samples) : std::vector<int16_t>{});
}

VirtualSoundDevice::Tap VirtualSoundDevice::WavRecorder(const std::string& path, const PcmFormat& format) {
    // The tap's copies share the writer; when the last one goes, its destructor completes the
    // file.
    auto writer = std::make_shared<WavWriter>(path, format);
    return [writer](const int16_t* samples, size_t count) { writer->Write(samples, count); };
}

}  // namespace plat::audio
