#include "meeting/AudioMixer.h"

// Add is inline: the mixer calls it once per participant per block, and the call would cost as much as
// the adds.
