#pragma once
// Whether the display stretches pictures itself, which decides the video windows' drawer on the first run.
#include <string>

namespace display {

// True when the X server of display (empty: $DISPLAY) offers the RENDER extension, through which the
// toolkit's stretched drawing is done by the server; false when no display can be reached or it has none.
bool HasHardwareStretchBlt(const std::string& display = {});

}  // namespace display
