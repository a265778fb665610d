#pragma once
// The skin library as the program sees it: started first, asked for the metrics of the menu bar's items,
// stopped at shut-down. This stand-in draws no skin.
#include <cstdint>

#define SKINTOL_API extern "C" __attribute__((visibility("default")))

// Properties of GetUIProperty: group 100 (the menu bar), item 5 (top offset of its items), item 6 (their
// height), in pixels.
inline constexpr int kSkinMenuBar = 100;
inline constexpr int kSkinMenuTop = 5;
inline constexpr int kSkinMenuHeight = 6;

// Any instance handle and the UI thread's id; 0 (the result is not used).
SKINTOL_API int InitializeUI(void* instance, uint64_t uiThreadId);
// The value of a property; 0 for one this library does not know.
SKINTOL_API int GetUIProperty(int group, int item);
SKINTOL_API void UninitializeUI();
