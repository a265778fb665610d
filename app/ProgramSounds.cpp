#include "ProgramSounds.h"

#include <memory>
#include <mutex>

#include "SoundManager.h"
#include "audio/WavPlayer.h"
#include "base/AppLogger.h"

bool PlayProgramSound(const std::string& path) {
    if (path.empty()) return false;
    // Opened at the first sound; it lives until the process ends.
    static std::once_flag opened;
    static std::unique_ptr<plat::audio::WavPlayer> player;
    std::call_once(opened, [] {
        // The device the program's sound output plays on, else the default one.
        auto device = CSoundManager::GetSoundManager().Device();
        if (!device) device = plat::audio::OpenDefaultSoundDevice();
        if (device) player = std::make_unique<plat::audio::WavPlayer>(std::move(device));
    });
    if (!player) return false;
    const bool played = player->Play(path);
    if (!played) AppLogger::Instance().Printf("sound not played: %s", path.c_str());
    return played;
}
