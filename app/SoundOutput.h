#pragma once
// The sound output the program opens: the registered one, else the virtual output when PARLEVO_AUDIO is
// "virtual", else none (the program then reports the missing output and ends).
#include <memory>

#include "AppPlugins.h"

std::unique_ptr<ISoundOutput> OpenSoundOutputFor(const AppPlugins& plugins);

// The sound output over the virtual device: opens the format asked for and plays to nowhere.
std::unique_ptr<ISoundOutput> MakeVirtualSoundOutput();
