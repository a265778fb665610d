/*
 * Plays a WAV file once through a looping buffer, with a waiter thread that stops the buffer when
 * the sound's end is signalled or a time limit passes.
 */
#include "audio/WavPlayer.h"

#include <vector>

#include "audio/WavFile.h"

namespace plat::audio {

bool WavPlayer::Play(const std::string& path) {
    // Joins the earlier waiter; assigning over a joinable thread would end the program.
    Stop();
    auto wav = ReadWav(path);
    if (!wav || wav->samples.empty() || !device_) return false;
    const uint32_t bytes = static_cast<uint32_t>(wav->samples.size() * 2);
    // A little silence after the sound, so that its end is passed before the buffer wraps.
    const uint32_t tail = static_cast<uint32_t>(wav->format.BytesPerSecond() / 10 + wav->format.BlockAlign());
    buffer_ = device_->CreateOutput(wav->format, bytes + tail);
    if (!buffer_) return false;
    std::vector<uint8_t> pcm(bytes + tail, 0);
    for (size_t i = 0; i < wav->samples.size(); ++i) {
        pcm[2 * i] = static_cast<uint8_t>(wav->samples[i]);
        pcm[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(wav->samples[i]) >> 8);
    }
    buffer_->WriteAt(0, pcm.data(), static_cast<uint32_t>(pcm.size()));
    // Stop left the event set, which would wake the new waiter at once.
    done_.Reset();
    buffer_->SetNotifications({bytes - 1}, &done_);
    if (!buffer_->Play()) {
        buffer_.reset();
        return false;
    }
    playing_ = true;
    // One second of sound gives a limit of 3000 ms, in case no signal comes.
    const uint32_t limitMs = static_cast<uint32_t>(1000.0 * bytes / wav->format.BytesPerSecond()) + 2000;
    waiter_ = std::thread([this, limitMs] {
        done_.Wait(limitMs);
        buffer_->Stop();
        playing_ = false;
    });
    return true;
}

void WavPlayer::Stop() {
    done_.Set();
    // The waiter uses buffer_, so it must finish before the buffer goes.
    if (waiter_.joinable()) waiter_.join();
    buffer_.reset();
    playing_ = false;
}

}  // namespace plat::audio
