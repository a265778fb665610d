#pragma once
// CSoundManager: the process's sound output device, opened by Init and kept to the end; it makes the
// playout streams. Tests and the virtual set-up hand it a device of their own.
#include <memory>
#include <mutex>

#include "SoundStreams.h"
#include "audio/SoundDevice.h"
#include "sys/Sync.h"

class StreamingSound;

class CSoundManager {
public:
    static CSoundManager& GetSoundManager();

    // Opens the default device (PARLEVO_AUDIO chooses); 0, or kDeviceFailed when there is none.
    int Init();
    // Uses the given device from now on (null: none).
    void SetDevice(std::shared_ptr<plat::audio::SoundDevice> device);
    std::shared_ptr<plat::audio::SoundDevice> Device() const;
    // Needs a device; the format is taken per stream, so this only checks.
    int SetPrimaryFormat(int channels, int samplesPerSecond, int bits) const;
    // A stream of notifyCount segments of notifySize bytes in the source's format, notifying event at the
    // end of each segment; on a given device, or on the manager's.
    int CreateStreaming(std::unique_ptr<StreamingSound>* out, SoundSource* source, int notifyCount,
                        int notifySize, plat::Event* event, plat::audio::SoundDevice* device = nullptr) const;

private:
    CSoundManager() = default;
    mutable std::mutex lock_;
    std::shared_ptr<plat::audio::SoundDevice> device_;
};
