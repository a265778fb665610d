/*
 * Holds the arithmetic behind the splitter and the status bar as plain functions without state.
 */
#include "controls/ControlRules.h"

#include <algorithm>

#include "base/CodePageInfo.h"

int ClampSplitBarTop(int proposedTop, int barHeight, int parentHeight, int topLimit, int bottomLimit) {
    int top = proposedTop;
    if (topLimit >= 0 && top < topLimit) top = topLimit;
    // Applied last, so it wins when both limits can't hold. Parent 600, bar 4 and limit 100 turn
    // 550 into 496.
    if (bottomLimit >= 0 && top + barHeight > parentHeight - bottomLimit)
        top = parentHeight - bottomLimit - barHeight;
    return top;
}

std::array<int, 4> StatusPaneWidths(int totalWidth) {
    return {140, 160, 200, std::max(0, totalWidth - 500)};
}

std::string StatusPaneText(std::string_view labelUtf8, std::string_view nameBytes, int codePage) {
    return std::string(labelUtf8) + ToUtf8(nameBytes, codePage);
}
