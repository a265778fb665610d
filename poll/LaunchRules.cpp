/*
 * Checks and text helpers for a new poll that keep no state; a check answers with a string-literal
 * key or null, so nothing has to be freed.
 */
#include "LaunchRules.h"

#include <algorithm>

namespace ballot {

const char* CheckCanAddOption(size_t rows) {
    return rows >= static_cast<size_t>(kMaxLaunchOptions) ? "MAX_OPTION_COUNT" : nullptr;
}

const char* CheckNewOption(std::string_view text, const std::vector<std::string>& rows) {
    if (text.empty()) return "Option Empty";
    if (std::find(rows.begin(), rows.end(), text) != rows.end()) return "Option Same";
    return nullptr;
}

const char* CheckPublish(std::string_view subject, long long days, size_t rows) {
    if (subject.empty()) return "Subject Empty";
    // Both bounds are accepted: 1 and 1000 pass, 0 and 1001 give the error.
    if (days < kMinDays || days > kMaxDays) return "Valid Time Error";
    if (rows < static_cast<size_t>(kMinLaunchOptions)) return "ListCtrl Error";
    return nullptr;
}

std::string JoinOptions(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& row : rows) out += row + '\n';
    return out;
}

std::string RowLetter(size_t i) {
    // i = 9 gives 'J'; indices 0 to 25 stay within the capital letters.
    return std::string(1, static_cast<char>('A' + i));
}

}  // namespace ballot
