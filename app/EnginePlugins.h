#pragma once
// The sound and video engines plugged into the program: the sound output over the sound manager's
// device, and the core's makers for playout, jitter buffers, the audio source and the video source.
#include "AppPlugins.h"

void RegisterEnginePlugins(AppPlugins& plugins);
