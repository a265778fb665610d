/*
 * Turns each captured block into a numbered packet on the recorder's consumer thread, while other
 * threads may flip the switches and feed the mix ring. Blocks stopped by the pause use no number,
 * but those stopped by the voice gate do.
 */
#include "AudioSource.h"

#include <cstring>

#include "VoiceDetector.h"

CAudioSource::CAudioSource(CAVDest* sink, std::shared_ptr<plat::audio::SoundDevice> device, bool threads,
                           std::unique_ptr<BlockEncoder> encoder)
    : CAudioRecorder(std::move(device), threads),
      sink_(sink),
      encoder_(encoder ? std::move(encoder) : std::make_unique<IlbcBlockEncoder>()) {
    preprocessor_.Create(11025);
}

CAudioSource::~CAudioSource() {
    // The consumer thread calls OnRecord, which uses the encoder and mix ring, so it must end
    // before these members are destroyed.
    Shutdown();
}

std::atomic<uint32_t>& CAudioSource::SequenceCounter() {
    static std::atomic<uint32_t> counter{0};
    return counter;
}

int CAudioSource::MixIn(const char* data, unsigned length) {
    mixRing_.Write(data, static_cast<int32_t>(length));
    // Passing the limit drops the whole backlog, including the data just written.
    if (mixRing_.Count() > kMaxMixBytes) mixRing_.Reset();
    return 0;
}

void CAudioSource::OnRecord(short* pcm, int bytes) {
    if (bytes != kBlockBytes || sendPaused_) return;
    if (noiseSuppression_) preprocessor_.Process(pcm);
    // Read once, so the mix and the gate below agree for this block.
    const bool mixing = mixing_;
    if (mixing) {
        short media[kBlockBytes / 2];
        if (mixRing_.Read(media, kBlockBytes) == 0)
            for (int i = 0; i < kBlockBytes / 2; ++i) {
                // Summed in 32 bits and clamped: 30,000 + 10,000 gives 32,767 instead of wrapping.
                const int32_t sum = static_cast<int32_t>(pcm[i]) + media[i];
                pcm[i] = static_cast<short>(sum > 32767 ? 32767 : (sum < -32768 ? -32768 : sum));
            }
    }
    const uint32_t number = ++SequenceCounter();
    const bool talking = voice::Detect(voice::Shared(), pcm, kBlockBytes / 2);
    if (vad_ && !talking && !mixing) return;
    // Low byte first: number 258 is stored as 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) packet_[i] = static_cast<uint8_t>(number >> (8 * i));
    packet_[4] = 0;
    encoder_->Encode(pcm, packet_ + 5);
    if (sink_) sink_->OnAudioData(reinterpret_cast<const char*>(packet_), kPacketBytes);
}
