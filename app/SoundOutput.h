#pragma once
// The sound output the program opens: the registered one, else none (the program then reports the
// missing output and ends).
#include <memory>

#include "AppPlugins.h"

std::unique_ptr<ISoundOutput> OpenSoundOutputFor(const AppPlugins& plugins);
