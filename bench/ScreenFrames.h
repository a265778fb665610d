#pragma once
// Full-HD screens for the screen-sharing benchmarks, 32-bit pixels 0x00RRGGBB: text-like (dark glyph
// strokes on white under a title bar), photo-like (smooth gradients with grain) and mixed (a text
// window, a photo and a plain desktop area side by side).
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace benchscreen {

inline constexpr int kWidth = 1920, kHeight = 1080;

inline std::vector<uint32_t> TextFrame() {
    std::vector<uint32_t> frame(size_t(kWidth) * kHeight, 0xFFFFFF);
    std::mt19937 random(11);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int cx = x % 8, cy = y % 16, cell = int((x / 8) * 2654435761u ^ (y / 16) * 40503u);
            bool line = (y / 16) % 9 != 8 && (x / 8) % 13 != 12;  // blank lines and spaces
            bool stroke =
                (cx == 1 && cy > 2 && cy < 12 && (cell & 1)) || (cy == 7 && cx > 0 && cx < 6 && (cell & 2)) ||
                (cx == 5 && cy > 3 && cy < 12 && (cell & 4)) || (cy == 11 && cx > 1 && cx < 6 && (cell & 8));
            if (line && stroke) frame[size_t(y) * kWidth + x] = (cell & 0x70) == 0x70 ? 0x0000CC : 0x202020;
            if (y < 40) frame[size_t(y) * kWidth + x] = 0x3060A0;  // a title bar
        }
    return frame;
}

inline std::vector<uint32_t> PhotoFrame() {
    std::vector<uint32_t> frame(size_t(kWidth) * kHeight);
    std::mt19937 random(13);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            auto grain = [&](int v) { return std::clamp(v + int(random() % 13) - 6, 0, 255); };
            int r = grain(x * 255 / kWidth), g = grain(y * 255 / kHeight), b = grain(128 + (x - y) / 16);
            frame[size_t(y) * kWidth + x] = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        }
    return frame;
}

inline std::vector<uint32_t> MixedFrame() {
    const std::vector<uint32_t> text = TextFrame(), photo = PhotoFrame();
    std::vector<uint32_t> frame(size_t(kWidth) * kHeight, 0x2D5F8A);  // the desktop
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = size_t(y) * kWidth + x;
            if (x >= 60 && x < 1100 && y >= 40 && y < 1000) frame[i] = text[i];
            if (x >= 1160 && x < 1860 && y >= 120 && y < 640) frame[i] = photo[i];
        }
    return frame;
}

}  // namespace benchscreen
