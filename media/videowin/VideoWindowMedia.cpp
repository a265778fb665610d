/*
 * Passes packets from other threads to the jitter buffer and video channel, and calls from the
 * core to whatever hooks the window has set. Flags and ids are atomics, while the hooks sit behind
 * a mutex. Open starts the flow and Close ends it, dropping the hooks as well.
 */
#include "videowin/VideoWindowMedia.h"

VideoWindowMedia::VideoWindowMedia(int videoWidth, int videoHeight, std::unique_ptr<BlockDecoder> decoder)
    : jitter_(std::move(decoder)), channel_(videoWidth, videoHeight) {}

VideoWindowMedia::~VideoWindowMedia() {
    Close();
}

void VideoWindowMedia::SetHooks(ViewHooks hooks) {
    std::lock_guard hold(hooksLock_);
    hooks_ = std::move(hooks);
}

void VideoWindowMedia::Open(uint32_t user, plat::ui::Hwnd picture) {
    // The target is set before the start, so the channel has somewhere to send its first picture.
    channel_.SetWindow(picture);
    channel_.Start();
    user_ = user;
}

// The destructor runs this too, so it has to tolerate a second call.
void VideoWindowMedia::Close() {
    channel_.Stop();
    channel_.SetWindow({});
    SetHooks({});
}

void VideoWindowMedia::SetAudioMuted(bool muted) {
    audioMuted_ = muted;
    jitter_.SetMuted(muted);
}

int VideoWindowMedia::PushAudio(const uint8_t* data, uint32_t length) {
    if (user_.load() == 0) return -1;
    jitter_.Push(data, length);
    return 0;
}

int VideoWindowMedia::PushVideo(const uint8_t* data, uint32_t length) {
    if (user_.load() == 0) return -1;
    // With video switched off the packet is dropped, yet the answer is still 0: only a missing
    // user id counts as a failure.
    if (videoOn_.load()) channel_.Push(data, length);
    return 0;
}

void VideoWindowMedia::ShowUser(uint32_t user) {
    std::function<void(uint32_t)> hook;
    {
        std::lock_guard hold(hooksLock_);
        // The hook is copied under the lock and called after it is released, so a hook may itself
        // call SetHooks without a deadlock. Blank and OnAudioLevel do the same.
        hook = hooks_.showUser;
    }
    if (hook) hook(user);
}

void VideoWindowMedia::Blank() {
    std::function<void()> hook;
    {
        std::lock_guard hold(hooksLock_);
        hook = hooks_.blank;
    }
    if (hook) hook();
}

bool VideoWindowMedia::PullAudioBlock(int16_t* block) {
    jitter_.Pull(block);
    return true;
}

void VideoWindowMedia::OnAudioLevel(int16_t* block, int samples) {
    const std::optional<int> mark = meter_.OnBlock(block, samples);
    // Most blocks end here, because the meter answers once in kBlocksPerUpdate blocks; the volume
    // has been applied to the block by then in either case.
    if (!mark) return;
    std::function<void(int)> hook;
    {
        std::lock_guard hold(hooksLock_);
        hook = hooks_.levelMark;
    }
    if (hook) hook(*mark);
}
