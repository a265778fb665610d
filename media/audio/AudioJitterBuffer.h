#pragma once
// AudioJitterBuffer: one remote speaker's received audio packets, put back in order by number and
// decoded one block per pull; the delay is rebuilt and shortened only during pauses.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "BlockCodec.h"
#include "ports/MediaPorts.h"

class AudioJitterBuffer final : public JitterBufferPort {
public:
    static constexpr uint32_t kPrefixBytes = 10;
    static constexpr uint32_t kPacketBytes = 44;
    static constexpr int kBlockSamples = 160;

    // The decoder is the iLBC glue (enhancer on) unless one is given.
    explicit AudioJitterBuffer(std::unique_ptr<BlockDecoder> decoder = nullptr);
    ~AudioJitterBuffer() override;

    // The 10-byte media prefix and one packet; shorter data and pushes while muted are ignored.
    void Push(const uint8_t* data, uint32_t length) override;
    void Pull(int16_t* block) override;
    void Reset() override;
    void SetMuted(bool muted);

    uint32_t NextId() const;
    size_t Queued() const;
    // The quiet-run count that every jitter buffer of the process shares.
    static std::atomic<int32_t>& QuietRun();

private:
    using Packet = std::array<uint8_t, kPacketBytes>;
    static uint32_t Number(const Packet& p);
    // Pops every packet numbered nextId or lower.
    void DropLate();
    // Decodes the top into block and updates the quiet-run count; the count after it.
    int32_t DecodeTop(int16_t* block);
    void PopTop();

    mutable std::mutex lock_;
    std::unique_ptr<BlockDecoder> decoder_;
    bool muted_ = false;
    uint32_t nextId_ = 0;
    uint16_t meeting_ = 0;
    uint32_t user_ = 0;
    std::vector<Packet> heap_;  // min-heap by number
};
