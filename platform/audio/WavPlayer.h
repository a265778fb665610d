#pragma once
// Plays the program's sounds: one 16-bit PCM WAV file at a time, once, on a sound device; a new Play
// stops the sound before it.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "audio/SoundDevice.h"

namespace plat::audio {

class PLATFORM_API WavPlayer {
public:
    explicit WavPlayer(std::shared_ptr<SoundDevice> device) : device_(std::move(device)) {}
    ~WavPlayer() { Stop(); }
    WavPlayer(const WavPlayer&) = delete;
    WavPlayer& operator=(const WavPlayer&) = delete;

    // False when the file cannot be read or the device cannot play it.
    bool Play(const std::string& path);
    void Stop();
    bool IsPlaying() const { return playing_; }

private:
    std::shared_ptr<SoundDevice> device_;
    std::unique_ptr<OutputBuffer> buffer_;
    Event done_{true, false};
    std::atomic<bool> playing_{false};
    std::thread waiter_;
};

}  // namespace plat::audio
