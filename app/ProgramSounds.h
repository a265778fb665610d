#pragma once
// The program's sounds (a user entering, a note arriving, the options' try-out): one WAV file at a time,
// played without waiting on the program's sound device.
#include <string>

// False when there is no file name, no sound device, or the file cannot be played.
bool PlayProgramSound(const std::string& path);
