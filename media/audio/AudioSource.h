#pragma once
// CAudioSource: the program's one sender of audio. Per captured block: pause, noise suppression, the
// media-file mix, the process-wide sequence number, the voice detector and its gate, then one 44-byte
// AudioPacket (number, flag 0, one coded frame) to the meeting core's media sink.
#include <atomic>
#include <cstdint>
#include <memory>

#include "AudioRecorder.h"
#include "BlockCodec.h"
#include "SpeexPreprocessor.h"
#include "base/LoopBuffer.h"
#include "ports/AVDest.h"

class CAudioSource final : public CAudioRecorder {
public:
    static constexpr int kPacketBytes = 44;
    static constexpr int kMaxMixBytes = 3200;

    // The coder is the iLBC glue unless one is given.
    explicit CAudioSource(CAVDest* sink, std::shared_ptr<plat::audio::SoundDevice> device = nullptr,
                          bool threads = true, std::unique_ptr<BlockEncoder> encoder = nullptr);
    ~CAudioSource() override;

    void SetVad(bool on) { vad_ = on; }
    void SetNoiseSuppression(bool on) { noiseSuppression_ = on; }
    void SetMixing(bool on) { mixing_ = on; }
    void SetSendPaused(bool on) { sendPaused_ = on; }
    // Media-file sound to mix in (one block per call); the ring is emptied when it passes 3,200 bytes.
    int MixIn(const char* data, unsigned length);

    // The process-wide sequence counter.
    static std::atomic<uint32_t>& SequenceCounter();

protected:
    void OnRecord(short* pcm, int bytes) override;

private:
    CAVDest* sink_;
    std::unique_ptr<BlockEncoder> encoder_;
    SpeexPreprocessor preprocessor_;
    CLoopBuffer mixRing_;
    uint8_t packet_[kPacketBytes] = {};
    std::atomic<bool> mixing_{false};
    std::atomic<bool> vad_{false};
    std::atomic<bool> sendPaused_{false};
    std::atomic<bool> noiseSuppression_{false};
};
