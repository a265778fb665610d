#pragma once
// The main window's geometry without a window: where each control goes at creation, how the resize
// anchors move it, the button column, the right column under the splitter, the least height, the 4:3
// main place and the choice of the videos shown full screen.
#include <cstdint>
#include <optional>
#include <vector>

namespace mainlayout {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    static Rect At(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
    bool operator==(const Rect&) const = default;
};

// Which share of a change of the window's width (left, right) or height (top, bottom) moves each edge.
struct Anchor {
    double left = 0, top = 0, right = 0, bottom = 0;
};
Rect Anchored(const Rect& created, const Anchor& anchor, int dx, int dy);

// The local-video tab's display area and the room its tab strip and border take around it.
constexpr int kVideoDisplayWidth = 240, kVideoDisplayHeight = 202;
constexpr int kTabFrameWidth = 4, kTabFrameHeight = 28;
// The client's bottom band where the original status bar sat; here the frame keeps its status bar outside
// the client, so the layout counts this much of it back.
constexpr int kBottomBand = 22;
// The splitter's limits from the client's top and bottom; the window's least height.
constexpr int kSplitterTopLimit = 305, kSplitterBottomLimit = 45;
constexpr int kMinHeight = 350;
// The column of the main window's buttons (right of the list selector, which stays shown here).
constexpr int kColumnWidth = 120, kButtonHeight = 24, kSmallHeight = 20;
// The buttons that follow the check boxes (mute and lecture), as tall as the stacked ones and 4 apart.
constexpr int kBelowChecks = 2;

// Every control placed at creation, in client coordinates of a client of the given size.
struct Creation {
    Rect videoTab;      // 230
    Rect listSelector;  // 231
    Rect screenSend;    // 2170 (and the hidden 2171)
    Rect leave;         // 2173
    Rect info;          // 2175
    Rect waitingRoom;   // 2174
    Rect tabHost;       // 232
    Rect splitter;      // 109
    Rect messages;      // 1035
    Rect column;        // where the stacked buttons go
};
Creation Create(int clientWidth, int clientHeight);
// Anchors of the controls the anchors move (the right column follows LayoutRightColumn).
constexpr Anchor kFixed{0, 0, 0, 0};
constexpr Anchor kDownToBottom{0, 0, 0, 1};
constexpr Anchor kSplitterAnchor{0, 1, 1, 1};

// The stacked buttons 2067, 1026, 2062, 2061, 1024 and 1021, then the check boxes 2150 and 2152.
struct Buttons {
    std::vector<Rect> buttons;  // in that order
    Rect noVideo, noAudio;
};
Buttons LayoutButtons(const Rect& reference, int buttonWidth, int buttonHeight, int checkWidth,
                      int checkHeight);

// Below the splitter: the tab host, the message view, the input row; client is the client rectangle with
// the bottom band counted back.
struct RightColumn {
    Rect splitter, tabHost, messages, send, input;
    bool inputShown = true;
};
RightColumn LayoutRightColumn(const Rect& client, const Rect& splitter, int tabHostLeft);
// A dragged window rectangle keeps the least height.
Rect KeepMinHeight(Rect dragged);
// The largest 4:3 rectangle at the top left of a page.
Rect Fit43(int width, int height);

// A video that may be shown full screen.
struct FullScreenVideo {
    uint32_t user = 0;  // 0: the main place, or the local video when local is set
    bool local = false;
    int64_t lastFrame = 0;  // seconds
};
// What full screen shows. count: the candidates (the user windows and the main place whose last frame
// is less than 90 seconds old, and the local video when the camera is there and the main video dialog
// shows it); nothing is shown when it is 0. shown: the main place when it counts, the user windows whose
// last frame is at most 90 seconds old, and the local video when the dialog shows it.
struct FullScreenChoice {
    int count = 0;
    std::vector<FullScreenVideo> shown;
};
FullScreenChoice ChooseFullScreen(const std::optional<FullScreenVideo>& mainPlace,
                                  const std::vector<FullScreenVideo>& users, bool cameraAvailable,
                                  bool showLocal, int64_t now);

}  // namespace mainlayout
