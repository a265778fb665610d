#include "ProgramSounds.h"

#include <memory>
#include <mutex>

#include "audio/WavPlayer.h"
#include "base/AppLogger.h"

bool PlayProgramSound(const std::string& path) {
    if (path.empty()) return false;
    // Opened at the first sound; it lives until the process ends.
    static std::once_flag opened;
    static std::unique_ptr<plat::audio::WavPlayer> player;
    std::call_once(opened, [] {
        if (auto device = plat::audio::OpenDefaultSoundDevice())
            player = std::make_unique<plat::audio::WavPlayer>(std::move(device));
    });
    if (!player) return false;
    const bool played = player->Play(path);
    if (!played) AppLogger::Instance().Printf("sound not played: %s", path.c_str());
    return played;
}
