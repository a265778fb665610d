/*
 * Tries to connect to the display and, if that works, looks for RENDER.
 */
#include "display/HardwareStretch.h"

#include "screen/XConnection.h"

namespace display {

bool HasHardwareStretchBlt(const std::string& display) {
    plat::screen::XConnection connection;
    return connection.Open(display) && connection.HasExtension("RENDER");
}

}  // namespace display
