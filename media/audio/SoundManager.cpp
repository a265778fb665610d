/*
 * Holds one shared output device for the process and builds playout streams on it. Init or
 * SetDevice puts the device in place, and later calls take their own reference through Device, so
 * the lock is held just for the copy and not during device work.
 */
#include "SoundManager.h"

#include "StreamingSound.h"

CSoundManager& CSoundManager::GetSoundManager() {
    static CSoundManager* manager = new CSoundManager();  // lives to the end of the process
    return *manager;
}

int CSoundManager::Init() {
    auto device = plat::audio::OpenDefaultSoundDevice();
    // Stored even when opening failed, so a null result replaces any earlier device.
    SetDevice(device);
    return device ? sound::kOk : sound::kDeviceFailed;
}

void CSoundManager::SetDevice(std::shared_ptr<plat::audio::SoundDevice> device) {
    std::lock_guard<std::mutex> hold(lock_);
    device_ = std::move(device);
}

std::shared_ptr<plat::audio::SoundDevice> CSoundManager::Device() const {
    std::lock_guard<std::mutex> hold(lock_);
    // The returned copy keeps the device alive for the caller if SetDevice replaces it meanwhile.
    return device_;
}

int CSoundManager::SetPrimaryFormat(int channels, int samplesPerSecond, int bits) const {
    if (!Device()) return sound::kNotInitialized;
    return channels > 0 && samplesPerSecond > 0 && bits == 16 ? sound::kOk : sound::kInvalidArg;
}

int CSoundManager::CreateStreaming(std::unique_ptr<StreamingSound>* out, SoundSource* source, int notifyCount,
                                   int notifySize, plat::Event* event,
                                   plat::audio::SoundDevice* device) const {
    std::shared_ptr<plat::audio::SoundDevice> own = Device();
    if (!device) device = own.get();
    if (!device) return sound::kNotInitialized;
    // Counts are checked before the unsigned casts, where a negative one would become huge.
    if (!source || !out || !event || notifyCount <= 0 || notifySize <= 0) return sound::kInvalidArg;
    // Four segments of 640 bytes make a 2,560-byte buffer.
    const uint32_t size = static_cast<uint32_t>(notifyCount) * static_cast<uint32_t>(notifySize);
    std::unique_ptr<plat::audio::OutputBuffer> buffer = device->CreateOutput(source->GetFormat(), size);
    if (!buffer) return sound::kDeviceFailed;
    // Done while buffer still owns the output, as the stream takes it over next.
    buffer->SetNotifications(StreamingSound::NotificationPositions(notifyCount, notifySize), event);
    *out = std::make_unique<StreamingSound>(std::move(buffer), source, notifyCount, notifySize);
    return sound::kOk;
}
