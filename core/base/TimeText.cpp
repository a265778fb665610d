/*
 * Each text is built by Format, which takes the separator for the hours, minutes and seconds; the
 * functions without an argument pass it the current time.
 */
#include "base/TimeText.h"

#include <cstdio>

namespace {

std::string Format(time_t t, char timeSeparator) {
    struct tm local {};
    if (!localtime_r(&t, &local)) {  // a time the calendar cannot hold: all fields 0
        // These values cancel the 1900 and 1 added below, giving "(0000-00-00 00:00:00)".
        local = {};
        local.tm_year = -1900;
        local.tm_mon = -1;
    }
    char text[64];
    std::snprintf(text, sizeof text, "(%04d-%02d-%02d %02d%c%02d%c%02d)", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, timeSeparator, local.tm_min, timeSeparator,
                  local.tm_sec);
    return text;
}

}  // namespace

std::string TimeText(time_t t) {
    return Format(t, ':');
}
std::string TimeStampText() {
    return TimeText(std::time(nullptr));
}
std::string FormatFileTimeStamp() {
    return FileTimeStampText(std::time(nullptr));
}
std::string FileTimeStampText(time_t t) {
    return Format(t, '.');
}
