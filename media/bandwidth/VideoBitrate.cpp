/*
 * Estimates a video bit rate by scaling a per-quality base rate, and maps a rate onto a bar.
 */
#include "VideoBitrate.h"

#include <algorithm>

namespace bandwidth {

int BaseBitrate(int quality) {
    if (quality <= 3) return 600;
    if (quality == 4) return 450;
    if (quality == 5) return 350;
    if (quality <= 7) return 230;
    if (quality <= 10) return 120;
    if (quality <= 15) return 80;
    return 50;
}

int EstimateBitrate(int width, int height, int quality, int frameRate) {
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    // 320 x 240 at quality 10 and 8 frames a second gives 1 x 120 x 8 / 15 = 64.
    return static_cast<int>(pixels / 76800.0 * BaseBitrate(quality) * frameRate / 15.0);
}

int BarPosition(double kbps) {
    return std::clamp(static_cast<int>(kbps * 100 / 1024), 0, 100);
}

}  // namespace bandwidth
