// The skin stand-in: no skin files, fixed metrics of the menu bar.
#include "Skintol.h"

#include <atomic>

namespace {
std::atomic<bool> started{false};
constexpr int kMenuTop = 0;
constexpr int kMenuHeight = 24;
}  // namespace

int InitializeUI(void*, uint64_t) {
    started = true;
    return 0;
}

int GetUIProperty(int group, int item) {
    if (group != kSkinMenuBar) return 0;
    if (item == kSkinMenuTop) return kMenuTop;
    if (item == kSkinMenuHeight) return kMenuHeight;
    return 0;
}

void UninitializeUI() {
    started = false;
}
