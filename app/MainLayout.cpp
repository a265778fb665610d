/*
 * Works out the main window's rectangles from plain numbers, without touching a window or keeping
 * state. Create gives the starting places for a client size, and Anchored shifts such a place by a
 * share of a later size change. LayoutButtons stacks the button column, and LayoutRightColumn fits
 * the tabs, messages and input row around the splitter. ChooseFullScreen is separate: it picks
 * videos by the age of their last frame.
 */
#include "MainLayout.h"

#include <algorithm>
#include <cmath>

namespace mainlayout {

namespace {
constexpr int kMargin = 6;
constexpr int kGap = 10;
constexpr int kRecentSeconds = 90;
}  // namespace

// Pass the created rectangle and the total size change each time, not the last result, or rounding
// errors add up. An edge at 100 with share 0.5 and a change of 5 goes to 103, since lround takes
// 2.5 to 3.
Rect Anchored(const Rect& created, const Anchor& anchor, int dx, int dy) {
    const auto move = [](int edge, double share, int delta) {
        return edge + static_cast<int>(std::lround(share * delta));
    };
    return {move(created.left, anchor.left, dx), move(created.top, anchor.top, dy),
            move(created.right, anchor.right, dx), move(created.bottom, anchor.bottom, dy)};
}

Creation Create(int clientWidth, int clientHeight) {
    Creation c;
    const int bottom = clientHeight + kBottomBand - 25;
    c.videoTab =
        Rect::At(kMargin, 4, kVideoDisplayWidth + kTabFrameWidth, kVideoDisplayHeight + kTabFrameHeight);
    c.listSelector = {kMargin, c.videoTab.bottom + 8, c.videoTab.right, bottom};
    c.column = {c.listSelector.right + 8, c.videoTab.top, c.listSelector.right + 8 + kColumnWidth, bottom};
    // Under the stacked buttons, the check boxes and the two buttons after them: the screen-send and
    // leave buttons, the information text, the waiting room.
    const int below = c.column.top + 8 + 6 * (kButtonHeight + 4) + 5 + 2 * kSmallHeight + 3 + 4 +
                      kBelowChecks * (kButtonHeight + 4) + 8;
    c.screenSend = Rect::At(c.column.left, below, kColumnWidth, kSmallHeight);
    c.leave = Rect::At(c.column.left, below + 26, kColumnWidth, kSmallHeight);
    c.info = Rect::At(c.column.left, below + 72, kColumnWidth, kSmallHeight);
    c.waitingRoom = {c.column.left, below + 94, c.column.right, bottom};
    c.tabHost = {c.column.right + kGap, 4, clientWidth - kGap, 352};
    c.splitter = {c.tabHost.left, 353, c.tabHost.right, 356};
    c.messages = {c.tabHost.left, 356, c.tabHost.right, bottom};
    return c;
}

// Create adds up these same spacings to place what comes below, so change both together. With the
// reference top at 4 and buttons 20 high, the first starts at 12, the sixth at 132, and the first
// check box at 157.
Buttons LayoutButtons(const Rect& reference, int buttonWidth, int buttonHeight, int checkWidth,
                      int checkHeight) {
    Buttons b;
    const int x = reference.left;
    int y = reference.top + 8;
    for (int i = 0; i < 6; ++i) {
        b.buttons.push_back(Rect::At(x, y, buttonWidth, buttonHeight));
        y += buttonHeight + 4;
    }
    b.noVideo = Rect::At(x + 3, b.buttons.back().bottom + 5, checkWidth, checkHeight);
    b.noAudio = Rect::At(x + 3, b.noVideo.bottom + 3, checkWidth, checkHeight);
    return b;
}

RightColumn LayoutRightColumn(const Rect& client, const Rect& splitter, int tabHostLeft) {
    RightColumn r;
    r.splitter = {splitter.left, splitter.top, client.right - kGap, splitter.bottom};
    r.tabHost = {tabHostLeft, 4, client.right - kGap, r.splitter.top};
    r.messages = {tabHostLeft, r.splitter.bottom, client.right - kGap, client.bottom - 46};
    const int rowTop = client.bottom - 43;
    r.send = Rect::At(client.right - 78, rowTop, 68, 20);
    // For a client width of 800 and messages starting at 400, the input is 316 wide and ends at
    // 716, 6 short of the send button at 722.
    r.input = Rect::At(r.messages.left, rowTop, client.right - r.messages.left - 84, 20);
    // False once the splitter has been dragged down over the row.
    r.inputShown = rowTop >= r.splitter.bottom;
    return r;
}

Rect KeepMinHeight(Rect dragged) {
    // The top edge stays and the bottom gives way.
    if (dragged.Height() < kMinHeight) dragged.bottom = dragged.top + kMinHeight;
    return dragged;
}

Rect Fit43(int width, int height) {
    // Width is the limit when its 4:3 height is below the given one: 1024 x 1280 gives 1024 x 768,
    // while 1920 x 1080 is limited by height and gives 1440 x 1080.
    if (width / 4 * 3 < height) return Rect::At(0, 0, width, width * 3 / 4);
    return Rect::At(0, 0, height * 4 / 3, height);
}

FullScreenChoice ChooseFullScreen(const std::optional<FullScreenVideo>& mainPlace,
                                  const std::vector<FullScreenVideo>& users, bool cameraAvailable,
                                  bool showLocal, int64_t now) {
    FullScreenChoice c;
    // With now at 1000, a last frame at 911 counts and one at 910 does not.
    const bool mainCounts = mainPlace && now - mainPlace->lastFrame < kRecentSeconds;
    for (const FullScreenVideo& v : users)
        if (now - v.lastFrame < kRecentSeconds) ++c.count;
    if (mainCounts) ++c.count;
    if (cameraAvailable && showLocal) ++c.count;
    if (c.count == 0) return c;
    // The order is fixed: the main place, the users as given, then the local picture, which is
    // stamped with now.
    if (mainCounts) c.shown.push_back(*mainPlace);
    for (const FullScreenVideo& v : users)
        if (now - v.lastFrame <= kRecentSeconds) c.shown.push_back(v);
    if (showLocal) c.shown.push_back(FullScreenVideo{0, true, now});
    return c;
}

}  // namespace mainlayout
