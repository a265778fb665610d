#pragma once
// The small controls' rules without a window: where the splitter bar may go, the status bar's panes and
// their texts.
#include <array>
#include <string>
#include <string_view>

// The top of a splitter bar dragged to proposedTop inside a parent of parentHeight pixels: at least
// topLimit from the parent's top and bottomLimit from its bottom (-1: no limit); the height stays.
int ClampSplitBarTop(int proposedTop, int barHeight, int parentHeight, int topLimit, int bottomLimit);

// The status bar's four panes end at x = 140, 300, 500 and the right edge: their widths in a bar of
// totalWidth pixels (the last pane takes what is left, at least 0).
std::array<int, 4> StatusPaneWidths(int totalWidth);

// A pane's text as UTF-8: the label (already UTF-8) followed directly by the name's code-page bytes.
std::string StatusPaneText(std::string_view labelUtf8, std::string_view nameBytes, int codePage);
