/*
 * Keeps a looping output buffer supplied from a SoundSource. The constructor fills the whole
 * buffer once; after that RefillPlayed compares the device's count of played bytes with
 * segmentsRead_ and has HandleNotification write one segment for each one that play has left. Both
 * advance nextWriteOffset_, the place of the next write. A lost buffer is restored and filled
 * afresh from the start of the source instead.
 */
#include "StreamingSound.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {
// A lost buffer is asked back at most this often, 10 ms apart.
constexpr int kRestoreAttempts = 50;
}  // namespace

// The source is not owned and must outlive this object. notifySize must be above 0, because the
// refills divide by it.
StreamingSound::StreamingSound(std::unique_ptr<plat::audio::OutputBuffer> buffer, SoundSource* source,
                               int notifyCount, int notifySize)
    : buffer_(std::move(buffer)),
      source_(source),
      notifySize_(static_cast<uint32_t>(notifySize)),
      notifyCount_(static_cast<uint32_t>(notifyCount)) {
    FillBuffer(false);
}

StreamingSound::~StreamingSound() {
    if (buffer_) buffer_->Stop();
}

std::vector<uint32_t> StreamingSound::NotificationPositions(int notifyCount, int notifySize) {
    std::vector<uint32_t> positions;
    // The last byte of each segment: 3 segments of 100 bytes give 99, 199 and 299.
    for (int i = 0; i < notifyCount; ++i)
        positions.push_back(static_cast<uint32_t>(notifySize - 1 + i * notifySize));
    return positions;
}

uint32_t StreamingSound::NextWriteOffset(uint32_t next, uint32_t play, uint32_t write, uint32_t notifySize,
                                         uint32_t notifyCount) {
    // With 4 segments of 100 bytes, play at 150, write at 180 and next at 100, the write would
    // land under the play cursor, so it moves to the segment before it: (1 + 4 - 1) % 4 = 0,
    // offset 0. Adding notifyCount before subtracting 1 keeps the unsigned sum from wrapping in
    // segment 0, which gives segment 3.
    if (play < write && ((next < play && play < next + notifySize) || (play <= next && next <= write)))
        return notifySize * ((play / notifySize + notifyCount - 1) % notifyCount);
    return next;
}

bool StreamingSound::RestoreBuffer() {
    if (!buffer_->IsLost()) return false;
    for (int i = 0; i < kRestoreAttempts && !buffer_->Restore(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

void StreamingSound::FillBuffer(bool repeat) {
    if (!buffer_ || !source_) return;
    RestoreBuffer();
    const uint32_t size = buffer_->Size();
    std::vector<uint8_t> bytes(size, 0);
    source_->Reset();
    uint32_t filled = 0;
    source_->Read(bytes.data(), size, &filled);
    if (filled > size) filled = size;
    while (repeat && filled > 0 && filled < size) {
        uint32_t more = 0;
        source_->Reset();
        source_->Read(bytes.data() + filled, size - filled, &more);
        // A source that gives nothing even after a reset would otherwise keep this loop running
        // for good.
        if (more == 0) break;
        filled += std::min(more, size - filled);
    }
    buffer_->WriteAt(0, bytes.data(), size);  // the rest stayed 0: silence for 16-bit sound
}

int StreamingSound::HandleNotification() {
    if (!buffer_ || !source_) return sound::kNotInitialized;
    if (RestoreBuffer()) {
        FillBuffer(false);
        return sound::kOk;
    }
    uint32_t play = 0, write = 0;
    buffer_->GetCursors(&play, &write);
    nextWriteOffset_ = NextWriteOffset(nextWriteOffset_, play, write, notifySize_, notifyCount_);
    if (nextWriteOffset_ + notifySize_ > buffer_->Size()) return sound::kUnexpected;
    uint8_t segment[4096];
    std::vector<uint8_t> large;
    uint8_t* at = segment;
    if (notifySize_ > sizeof segment) {
        large.resize(notifySize_);
        at = large.data();
    }
    uint32_t read = 0;
    // Zeroed beforehand, so a short read ends in silence rather than in leftover stack bytes.
    std::memset(at, 0, notifySize_);
    source_->Read(at, notifySize_, &read);
    buffer_->WriteAt(nextWriteOffset_, at, notifySize_);
    nextWriteOffset_ = (nextWriteOffset_ + notifySize_) % buffer_->Size();
    return sound::kOk;
}

int StreamingSound::RefillPlayed() {
    if (!buffer_ || !source_) return sound::kNotInitialized;
    if (RestoreBuffer()) {
        FillBuffer(false);
        // The fresh fill stands in for the segments played so far, so they are not refilled a
        // second time.
        segmentsRead_ = buffer_->PlayedBytes() / notifySize_;
        return sound::kOk;
    }
    // Segment n of the device's time is refilled with the sound of segment n + notifyCount.
    const uint64_t played = buffer_->PlayedBytes() / notifySize_;
    int read = 0;
    std::vector<uint8_t> late;
    for (; segmentsRead_ < played; ++segmentsRead_, ++read) {
        // With 4 segments, segmentsRead_ at 5 and played at 10, segments 5 and 6 are dropped (6 +
        // 4 is not above 10) and 7, 8 and 9 are refilled.
        if (segmentsRead_ + notifyCount_ > played) {
            const int result = HandleNotification();
            // segmentsRead_ has not moved yet, so the next call tries this segment again.
            if (result != sound::kOk) return result;
            continue;
        }
        late.resize(notifySize_);
        uint32_t got = 0;
        source_->Read(late.data(), notifySize_, &got);
        // The offset advances although nothing is written, so that the following segments still
        // land in their own places.
        nextWriteOffset_ = (nextWriteOffset_ + notifySize_) % buffer_->Size();
    }
    return read;
}

int StreamingSound::Play() {
    return buffer_ && buffer_->Play() ? sound::kOk : sound::kDeviceFailed;
}

void StreamingSound::Stop() {
    if (buffer_) buffer_->Stop();
}
