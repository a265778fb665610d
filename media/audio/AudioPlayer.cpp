/*
 * Drives sound output by pull: a notification wakes the playout thread, the stream reads its
 * source, and the source raises the observers before it takes from the ring that Write fills. The
 * constructor starts the thread once the stream exists, and the destructor joins it before the
 * stream goes.
 */
#include "AudioPlayer.h"

#include <cstring>

#include "SoundManager.h"

namespace {
constexpr uint32_t kWakeMs = 100;  // the playout thread looks at its running flag at least this often
}  // namespace

int PlayoutSource::Read(uint8_t* buffer, uint32_t size, uint32_t* read) {
    if (refillOn_ && refill_) {
        refill_();
        refill_();
    }
    // A ring holding less than size bytes gives a whole segment of zeros, and size is still
    // reported as read.
    if (ring_.Read(buffer, static_cast<int32_t>(size)) != 0) std::memset(buffer, 0, size);
    if (read) *read = size;
    return 0;
}

CAudioPlayer::CAudioPlayer(std::shared_ptr<plat::audio::SoundDevice> device)
    : device_(device ? std::move(device) : CSoundManager::GetSoundManager().Device()),
      source_([this] { RaiseGetSnippet(); }) {
    if (!device_) return;
    if (CSoundManager::GetSoundManager().CreateStreaming(&stream_, &source_, kSegments, kSegmentBytes,
                                                         &notify_, device_.get()) != sound::kOk)
        return;
    // Reads before this point take from the ring without calling observers.
    source_.EnableRefill(true);
    running_ = true;
    ok_ = true;
    thread_ = std::thread([this] { PlayoutLoop(); });
}

CAudioPlayer::~CAudioPlayer() {
    // The flag is cleared before the event is set, so the woken thread finds it false.
    running_ = false;
    notify_.Set();
    if (thread_.joinable()) thread_.join();
    if (stream_) stream_->Stop();
    stream_.reset();
}

void CAudioPlayer::AddObserverFirst(SnippetObserver* observer) {
    observers_.HookFirst(observer, observer);
}

void CAudioPlayer::RemoveObserver(SnippetObserver* observer) {
    observers_.Unhook(observer);
}

void CAudioPlayer::Write(const uint8_t* data, uint32_t length) {
    source_.Ring().Write(data, static_cast<int32_t>(length));
}

void CAudioPlayer::RaiseGetSnippet() {
    observers_.Raise([this](SnippetObserver* o) {
        o->GetSnippet(*this);
        return false;
    });
}

void CAudioPlayer::PlayoutLoop() {
    if (stream_->Play() != sound::kOk) return;
    while (running_) {
        if (!notify_.Wait(kWakeMs)) continue;
        // The destructor's Set ends the wait too, and must not lead to another refill.
        if (!running_) break;
        stream_->RefillPlayed();
    }
}
