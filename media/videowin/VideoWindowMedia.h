#pragma once
// The part of a participant's video window that other threads reach: the user's jitter buffer, video
// channel and level meter. The meeting core holds it (never the window) in its window map, so closing the
// window takes it out of the map under the map's lock, or drops a counted handle, and nothing can reach a
// window that is gone.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "AudioJitterBuffer.h"
#include "msg/MessageRegistry.h"
#include "ports/ParticipantVideoPort.h"
#include "video/VideoChannel.h"
#include "videowin/VideoLayoutRules.h"

class VideoWindowMedia final : public ParticipantVideoPort {
public:
    // What the window does on the UI thread for the main place's calls (each may be empty).
    struct ViewHooks {
        std::function<void(uint32_t user)> showUser;
        std::function<void()> blank;
        // The meter's new selection end, posted from the mixer's thread.
        std::function<void(int mark)> levelMark;
    };

    VideoWindowMedia(int videoWidth, int videoHeight, std::unique_ptr<BlockDecoder> decoder = nullptr);
    ~VideoWindowMedia() override;

    // The window's message target (WM_CLOSE and the core's posts go there).
    void SetHwnd(plat::ui::Hwnd window) { hwnd_ = window.value; }
    void SetHooks(ViewHooks hooks);
    // Binds the channel to the picture's target and starts it.
    void Open(uint32_t user, plat::ui::Hwnd picture);
    // The channel sends its pictures to this target from now on (the window moved to another host).
    void PointChannelAt(plat::ui::Hwnd picture) { channel_.SetWindow(picture); }
    // The channel stops and forgets its window: no picture is sent from now on.
    void Close();

    uint32_t UserId() const { return user_.load(); }
    void SetUserId(uint32_t user) { user_ = user; }
    bool VideoOn() const { return videoOn_.load(); }
    void SetVideoOn(bool on) { videoOn_ = on; }
    bool AudioMuted() const { return audioMuted_.load(); }
    // Empties the jitter buffer and makes it ignore or take packets.
    void SetAudioMuted(bool muted);
    void SetVolume(int percent) { meter_.SetVolume(percent); }
    int Volume() const { return meter_.Volume(); }
    void SetDepth(int bits) { channel_.SetDepth(bits); }
    video::VideoChannel& Channel() { return channel_; }
    AudioJitterBuffer& JitterBuffer() { return jitter_; }

    // -1 without a user id, else 0.
    int PushAudio(const uint8_t* data, uint32_t length);
    int PushVideo(const uint8_t* data, uint32_t length);

    // ParticipantVideoPort.
    plat::ui::Hwnd GetHwnd() const override { return plat::ui::Hwnd{hwnd_.load()}; }
    uint32_t GetLastFrameTime() const override { return channel_.LastFrameTime(); }
    void ShowUser(uint32_t user) override;
    void Blank() override;
    void OnVideoPacket(const uint8_t* data, uint32_t length) override { PushVideo(data, length); }
    void OnAudioPacket(const uint8_t* data, uint32_t length) override { PushAudio(data, length); }
    bool PullAudioBlock(int16_t* block) override;
    // The window's volume applied in place and the meter driven (the mixer's thread).
    void OnAudioLevel(int16_t* block, int samples) override;

private:
    std::atomic<uint64_t> hwnd_{0};
    std::atomic<uint32_t> user_{0};
    std::atomic<bool> videoOn_{true};
    std::atomic<bool> audioMuted_{false};
    AudioJitterBuffer jitter_;
    video::VideoChannel channel_;
    videowin::LevelMeter meter_;  // the mixer's thread only
    std::mutex hooksLock_;
    ViewHooks hooks_;
};
