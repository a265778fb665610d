/*
 * Builds the default file name from page and time, and appends the chosen format's extension.
 */
#include "SaveName.h"

#include <algorithm>
#include <cstdio>

namespace scribvel {

std::string DefaultSaveName(int page, const struct tm* t) {
    char name[128];
    // Pages count from 0 and tm_year from 1900, so page 0 prints as 1.
    if (t)
        std::snprintf(name, sizeof name, "Scribvel-%d-%d.%d.%d-%d.%d.%d", page + 1, t->tm_year + 1900,
                      t->tm_mon + 1, t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec);
    else
        std::snprintf(name, sizeof name, "Scribvel-%d-%d.%d.%d-%d.%d.%d", page + 1, 0, 0, 0, -1, -1, -1);
    return name;
}

std::string SavePath(const std::string& chosen, int filterIndex) {
    static const char* const kExtensions[] = {"bmp", "jpg", "gif", "png"};
    // Out-of-range indexes are clamped: -1 gives bmp, 7 gives png.
    return chosen + "." + kExtensions[std::clamp(filterIndex, 0, 3)];
}

}  // namespace scribvel
