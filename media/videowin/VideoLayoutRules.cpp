/*
 * Turns window and video sizes into pixel rectangles and sound blocks into meter marks, with no
 * window involved. Both layouts share one path: LayoutCell picks a cell size, then WalkCells deals
 * cells out row by row; FocusCells puts the large window's rectangle in front and walks around the
 * block it covers. LevelMeter is the one part that keeps state between calls, so its blocks have
 * to arrive in order.
 */
#include "videowin/VideoLayoutRules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace videowin {

Rect PicturePlace(int width, int height, const Margins& m, int videoWidth, int videoHeight, bool hasDisplay) {
    const int W = width - m.left - m.right;
    const int H = height - m.top - m.bottom;
    if (W <= 0 || H <= 0 || videoWidth <= 0 || videoHeight <= 0) return Rect{m.left, m.top, 0, 0};
    Rect r;
    // Cross-multiplying compares the two aspect ratios without rounding, in 64 bits so the
    // products cannot overflow. A 640 x 480 video in a free area of 800 x 500 gives 384000 against
    // 320000, so the height limits it: h is 500, w is 666 and 67 pixels stay free on the left.
    if (static_cast<int64_t>(videoHeight) * W <= static_cast<int64_t>(videoWidth) * H) {
        r.w = W;
        r.h = static_cast<int>(static_cast<int64_t>(videoHeight) * W / videoWidth);
        r.x = m.left;
        r.y = m.top + (H - r.h) / 2;
    } else {
        r.h = H;
        r.w = static_cast<int>(static_cast<int64_t>(videoWidth) * H / videoHeight);
        r.x = m.left + (W - r.w) / 2;
        r.y = m.top;
    }
    if (hasDisplay) {
        if (H - r.h == 1) r.h = H;
        if (r.w % 2) ++r.w;
    }
    return r;
}

namespace {

// Counts whole cells only: the remainders of both divisions are unused space. The zero check also
// guards those divisions.
bool Fits(int count, int width, int height, int cellWidth, int cellHeight) {
    if (cellWidth <= 0 || cellHeight <= 0) return false;
    return (width / cellWidth) * (height / cellHeight) >= count;
}

}  // namespace

CellSize LayoutCell(int count, int width, int height, int extraWidth, int extraHeight, int aspectX,
                    int aspectY) {
    if (aspectX <= 0 || aspectY <= 0) return {};
    count = std::max(count, 1);
    int w = 0, h = 0;
    // The search shrinks the shorter side one pixel at a time and derives the other, so the first
    // size that fits is the largest. Four 4:3 cells without extras in 800 x 600 stop at h = 300, w
    // = 400, because at 301 the width is 401 and only one column fits.
    if (width < height) {
        for (w = width; w > 1; --w) {
            h = aspectY * w / aspectX;
            if (Fits(count, width, height, extraWidth + w, extraHeight + h)) break;
        }
        // The loop ends at 1 without deriving the other side for it, so that is made up here.
        h = aspectY * w / aspectX;
    } else {
        for (h = height; h > 1; --h) {
            w = aspectX * h / aspectY;
            if (Fits(count, width, height, extraWidth + w, extraHeight + h)) break;
        }
        w = aspectX * h / aspectY;
    }
    return {std::max(w, 0) + extraWidth, std::max(h, 0) + extraHeight};
}

namespace {

// Cells in row-major order from the area's top-left corner, skipping those for which skip() holds.
template <class Skip>
std::vector<Rect> WalkCells(int count, const Rect& area, CellSize cell, Skip skip) {
    std::vector<Rect> out;
    if (cell.w <= 0 || cell.h <= 0) return out;
    // A new row starts once the right edge is closer than two cells to the window just placed.
    const int columns = std::max(1, area.w / cell.w);
    // Skipped cells use up an index but do not count as output, so the walk goes on into further
    // rows until count cells are placed, even below the area.
    for (int index = 0; static_cast<int>(out.size()) < count; ++index) {
        const int column = index % columns, row = index / columns;
        if (skip(column, row)) continue;
        out.push_back({area.x + column * cell.w, area.y + row * cell.h, cell.w, cell.h});
    }
    return out;
}

}  // namespace

std::vector<Rect> GridCells(int count, const Rect& area, int extraWidth, int extraHeight, int aspectX,
                            int aspectY) {
    if (count <= 0) return {};
    const CellSize cell = LayoutCell(count, area.w, area.h, extraWidth, extraHeight, aspectX, aspectY);
    return WalkCells(count, area, cell, [](int, int) { return false; });
}

std::vector<Rect> FocusCells(int others, const Rect& area, int span, int column, int row, int extraWidth,
                             int extraHeight, int aspectX, int aspectY) {
    span = std::max(span, 1);
    others = std::max(others, 0);
    // The focus window is counted as the span x span cells it covers: five others with span 2 need
    // a cell size of which nine fit.
    const CellSize cell =
        LayoutCell(others + span * span, area.w, area.h, extraWidth, extraHeight, aspectX, aspectY);
    // With span 2, a cell height of 260 and an extra of 20, the height is 520 - 20 = 500: two
    // pictures of 240 and one strip.
    std::vector<Rect> out{{area.x + column * cell.w, area.y + row * cell.h, span * cell.w,
                           span * cell.h - extraHeight * (span - 1)}};
    const auto rest = WalkCells(others, area, cell, [&](int c, int r) {
        return c >= column && c < column + span && r >= row && r < row + span;
    });
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::optional<int> LevelMeter::OnBlock(int16_t* samples, int count) {
    if (count <= 0) return std::nullopt;
    const int volume = volume_;
    if (volume != 100) {
        for (int i = 0; i < count; ++i) {
            const int v = samples[i] * volume / 100;
            samples[i] = static_cast<int16_t>(std::clamp(v, -kClamp, kClamp));
        }
    }
    int64_t sum = 0;
    for (int i = 0; i < count; ++i) sum += samples[i];
    const int mean = static_cast<int>(sum / count);
    // A running mean that moves by a fiftieth of the difference per block; it follows a constant
    // offset in the samples so that the deviation below measures sound alone.
    average_ = ((mean + average_ * 49) * 2) / 100;
    int64_t deviation = 0;
    for (int i = 0; i < count; ++i) deviation += std::abs(samples[i] - average_);
    // The mean deviation as a percentage of 16000, capped at 100. A mean deviation of 4000 gives
    // 25, and as the peak of ten blocks that becomes the mark 37.
    const int level = static_cast<int>(std::min<int64_t>(deviation * 100 / count / 16000, 100));
    peak_ = std::max(peak_, level);
    count_ = (count_ + 1) % kBlocksPerUpdate;
    if (count_ != 0) return std::nullopt;
    const int mark = peak_ * 3 / 2;
    peak_ = 0;
    return mark;
}

// Splits at the first lower-case x. Each half goes through atoi, so a half without leading digits
// yields 0 and the caller still gets a pair.
std::optional<std::pair<int, int>> ParseSizeText(const char* text) {
    if (!text) return std::nullopt;
    const char* x = std::strchr(text, 'x');
    if (!x) return std::nullopt;
    const std::string width(text, x);
    return std::make_pair(std::atoi(width.c_str()), std::atoi(x + 1));
}

}  // namespace videowin
