#pragma once
// What the launch and option dialogs accept, without windows: limits in wire bytes and the checks that
// answer with the key of their message (null when the input is accepted).
#include <string>
#include <string_view>
#include <vector>

namespace ballot {

inline constexpr size_t kLaunchSubjectMax = 50;
inline constexpr size_t kLaunchDescriptionMax = 250;
inline constexpr size_t kOptionInputMax = 30;
inline constexpr int kMaxLaunchOptions = 10;
inline constexpr int kMinLaunchOptions = 2;
inline constexpr int kMinDays = 1, kMaxDays = 1000;

// Before the option dialog opens: "MAX_OPTION_COUNT" when the list is full.
const char* CheckCanAddOption(size_t rows);
// The text the option dialog gave: "Option Empty", or "Option Same" (byte for byte) against the rows.
const char* CheckNewOption(std::string_view text, const std::vector<std::string>& rows);
// Publishing: "Subject Empty", "Valid Time Error", "ListCtrl Error" in that order.
const char* CheckPublish(std::string_view subject, long long days, size_t rows);
// Each row followed by a line feed.
std::string JoinOptions(const std::vector<std::string>& rows);
// The row label of row i: 'A', 'B', ...
std::string RowLetter(size_t i);

}  // namespace ballot
