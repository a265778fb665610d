/*
 * Calls the registered sound output factory; without one the result is null.
 */
#include "SoundOutput.h"

std::unique_ptr<ISoundOutput> OpenSoundOutputFor(const AppPlugins& plugins) {
    return plugins.soundOutput ? plugins.soundOutput() : nullptr;
}
