/*
 * Builds the file names of recordings from a title and time, or from a path and counter.
 */
#include "RecordNames.h"

#include <cstdio>

std::string ProposedRecordName(const std::string& title, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "(%04d-%02d-%02d %02d.%02d.%02d)", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string name = title;
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative and being
    // replaced.
    for (char& c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    return name + stamp + ".rec";
}

std::string SplitRecordPath(const std::string& path, int32_t counter) {
    return path + std::to_string(counter);
}
