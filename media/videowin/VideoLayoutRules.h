#pragma once
// The arithmetic of the video windows without any window: where the picture sits inside a participant's
// window, the cell size and the cells of the grid and focus layouts, the volume and level meter of a
// window's sound, and the size texts of the remote tune dialog.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace videowin {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

struct Margins {
    int top = 0, bottom = 0, left = 0, right = 0;
};

// The picture inside a window of outer size width x height, kept at the video's aspect ratio and centred
// in the free area; with a display, a height one short of the free height takes it all and an odd width
// is made even.
Rect PicturePlace(int width, int height, const Margins& margins, int videoWidth, int videoHeight,
                  bool hasDisplay);

struct CellSize {
    int w = 0, h = 0;
    bool operator==(const CellSize&) const = default;
};

// The largest cell (picture plus extra) of aspect aspectX : aspectY of which count fit into width x height.
CellSize LayoutCell(int count, int width, int height, int extraWidth, int extraHeight, int aspectX,
                    int aspectY);

// The cells of count windows laid out in rows from the top-left corner of area.
std::vector<Rect> GridCells(int count, const Rect& area, int extraWidth, int extraHeight, int aspectX,
                            int aspectY);

// The focus window's place (first) and the cells of the others around it: the focus spans span x span
// cells at (column, row) with one strip of extraHeight instead of span.
std::vector<Rect> FocusCells(int others, const Rect& area, int span, int column, int row, int extraWidth,
                             int extraHeight, int aspectX, int aspectY);

// The volume and level meter of one participant's sound, fed by the mixer's thread.
class LevelMeter {
public:
    static constexpr int kMaxVolume = 150;
    static constexpr int kClamp = 32760;
    static constexpr int kBlocksPerUpdate = 10;

    void SetVolume(int percent) { volume_ = percent < 0 ? 0 : (percent > kMaxVolume ? kMaxVolume : percent); }
    int Volume() const { return volume_; }
    // Scales the samples in place by the volume; once every ten blocks answers the meter's new mark
    // (the peak level times 1.5).
    std::optional<int> OnBlock(int16_t* samples, int count);

private:
    int volume_ = 100;
    int average_ = 0;
    int peak_ = 0;
    int count_ = 0;
};

// "640x480" into width and height; nothing for a text without "x".
std::optional<std::pair<int, int>> ParseSizeText(const char* text);

}  // namespace videowin
