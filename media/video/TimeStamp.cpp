/*
 * Draws a short date and time text into a strip of 24-bit pixels once, then copies its lit pixels
 * onto frames. Render must come before Apply and be repeated when the text or the frame width
 * changes, since Apply skips frames of another width.
 */
#include "video/TimeStamp.h"

#include <cstdio>
#include <cstring>

namespace video {

namespace {

// 5 x 7 glyphs, one byte per row, bit 4 the leftmost column.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
};
constexpr int kScale = 2;
// Five glyph columns and one blank, doubled: 12 pixels per character.
constexpr int kAdvance = 6 * kScale;
constexpr int kTop = 3;  // rows above the text in the strip

const Glyph* Find(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

}  // namespace

std::string TimeStamp::Text(const std::tm& local) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min);
    return text;
}

void TimeStamp::Render(const std::string& text, int width) {
    // A width out of range leaves an empty strip, and Apply then does nothing.
    width_ = width > 0 && width <= kMaxWidth ? width : 0;
    strip_.assign(static_cast<size_t>(width_) * kRows * 3, 0);
    int x0 = 1;
    for (char c : text) {
        const Glyph* g = Find(c);
        for (int gy = 0; g && gy < 7 * kScale; ++gy) {
            const int y = kTop + gy;  // from the top of the strip
            // The last text row is y = 16, so kRows must be above 16 or this index goes below
            // zero.
            uint8_t* row = strip_.data() + static_cast<size_t>(kRows - 1 - y) * width_ * 3;  // bottom-up
            for (int gx = 0; gx < 5 * kScale; ++gx) {
                const int x = x0 + gx;
                if (x >= width_) break;
                if (g->rows[gy / kScale] & (0x10 >> (gx / kScale))) std::memset(row + x * 3, 0xFF, 3);
            }
        }
        // A character without a glyph draws nothing but still takes its place.
        x0 += kAdvance;
    }
}

void TimeStamp::Apply(uint8_t* frame, int width, int height) const {
    if (width != width_ || width_ == 0 || height < kRows) return;
    const size_t bytes = static_cast<size_t>(width) * kRows * 3;
    // Unlit pixels keep the picture behind the text. The strip covers the first kRows rows in
    // memory, the bottom of a bottom-up frame, and assumes rows of width * 3 bytes without
    // padding.
    for (size_t i = 0; i < bytes; i += 3)
        if (strip_[i] && strip_[i + 1] && strip_[i + 2]) std::memcpy(frame + i, strip_.data() + i, 3);
}

}  // namespace video
