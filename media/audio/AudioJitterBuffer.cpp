/*
 * Queues one speaker's numbered packets in a heap and hands out one block per pull. Push stores
 * packets under the lock; Pull drops those already passed, then decodes the head if its number is
 * nextId_ + 1, gives silence if nothing is queued, or conceals a gap. A run of quiet blocks lets
 * Pull hold the head back while the queue is short, or skip a block when it is long. A new meeting
 * or user, Reset and SetMuted each empty the queue and set nextId_ to 0.
 */
#include "AudioJitterBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kHoldUpTo = 18;     // during a pause, play resumes above this many queued
constexpr size_t kShortenFrom = 37;  // during a pause, two packets per pull from this many queued
constexpr size_t kJumpGapFrom = 12;  // a gap is given up at once from this many queued
constexpr int32_t kPauseBlocks = 3;  // quiet blocks in a row that make a pause

uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The heap's order: the lowest number on top.
bool Later(const std::array<uint8_t, 44>& a, const std::array<uint8_t, 44>& b) {
    return Le32(a.data()) > Le32(b.data());
}

}  // namespace

AudioJitterBuffer::AudioJitterBuffer(std::unique_ptr<BlockDecoder> decoder)
    : decoder_(decoder ? std::move(decoder) : std::make_unique<IlbcBlockDecoder>()) {}

AudioJitterBuffer::~AudioJitterBuffer() {
    std::lock_guard<std::mutex> hold(lock_);
}

std::atomic<int32_t>& AudioJitterBuffer::QuietRun() {
    // One count is shared by all buffers in the process, so sound in one ends the pause for the
    // others. It is atomic because each buffer holds only its own lock.
    static std::atomic<int32_t> count{0};
    return count;
}

uint32_t AudioJitterBuffer::Number(const Packet& p) {
    return Le32(p.data());
}

void AudioJitterBuffer::Push(const uint8_t* data, uint32_t length) {
    if (!data || length < kPrefixBytes + kPacketBytes) return;
    std::lock_guard<std::mutex> hold(lock_);
    if (muted_) return;
    const uint16_t meeting = static_cast<uint16_t>(data[2] | data[3] << 8);
    const uint32_t user = Le32(data + 4);
    if (meeting != meeting_ || user != user_) {
        meeting_ = meeting;
        user_ = user;
        heap_.clear();
        nextId_ = 0;
    }
    Packet p;
    std::memcpy(p.data(), data + kPrefixBytes, kPacketBytes);
    // Duplicates are queued too; once the first copy has been played, DropLate removes the other.
    heap_.push_back(p);
    std::push_heap(heap_.begin(), heap_.end(), Later);
}

void AudioJitterBuffer::DropLate() {
    while (!heap_.empty() && Number(heap_.front()) <= nextId_) PopTop();
}

void AudioJitterBuffer::PopTop() {
    std::pop_heap(heap_.begin(), heap_.end(), Later);
    heap_.pop_back();
}

int32_t AudioJitterBuffer::DecodeTop(int16_t* block) {
    decoder_->Decode(block, heap_.front().data() + 5, 1);
    double energy = 0;
    for (int i = 0; i < 19; ++i) energy += static_cast<double>(block[i]) * block[i];
    // Loud means a sum of squares above 6,000,000 over the first 19 samples: a steady 600 gives
    // 6,840,000 and ends the run, while 500 gives 4,750,000 and counts as quiet.
    if (energy * 0.0000001 > 0.6) {
        QuietRun() = 0;
        return 0;
    }
    return ++QuietRun();
}

void AudioJitterBuffer::Pull(int16_t* block) {
    std::lock_guard<std::mutex> hold(lock_);
    DropLate();
    if (heap_.empty()) {
        std::memset(block, 0, kBlockSamples * sizeof(int16_t));
        return;
    }
    const size_t cache = heap_.size();
    const uint32_t head = Number(heap_.front());
    if (head == nextId_ + 1) {
        const int32_t quiet = DecodeTop(block);
        // In a pause with 18 or fewer queued, the head stays and nextId_ does not move, so the
        // next pull decodes the same packet again and the queue can grow.
        if (cache > kHoldUpTo || quiet < kPauseBlocks) {
            PopTop();
            ++nextId_;
        } else {
            std::memset(block, 0, kBlockSamples * sizeof(int16_t));
        }
        if (cache >= kShortenFrom && quiet >= kPauseBlocks) {
            // Only the packet that follows is consumed as the second one: a duplicate or a gap waits.
            DropLate();
            if (!heap_.empty() && Number(heap_.front()) == nextId_ + 1) {
                // This overwrites the first block, so one quiet block goes unheard and the delay
                // shrinks by its length.
                DecodeTop(block);
                PopTop();
                ++nextId_;
            }
        }
        return;
    }
    // head > nextId + 1: packets are missing.
    if (cache < kJumpGapFrom)
        ++nextId_;
    else
        nextId_ = head - 1;
    // With nextId_ 5, head 9 and 3 queued, nextId_ becomes 6 and later pulls conceal the rest;
    // with 12 queued it becomes 8, so packet 9 is next after this one concealed block.
    decoder_->Decode(block, nullptr, 0);
}

void AudioJitterBuffer::Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    nextId_ = 0;
    heap_.clear();
}

void AudioJitterBuffer::SetMuted(bool muted) {
    std::lock_guard<std::mutex> hold(lock_);
    heap_.clear();
    muted_ = muted;
    nextId_ = 0;
}

uint32_t AudioJitterBuffer::NextId() const {
    std::lock_guard<std::mutex> hold(lock_);
    return nextId_;
}

size_t AudioJitterBuffer::Queued() const {
    std::lock_guard<std::mutex> hold(lock_);
    return heap_.size();
}
