#pragma once
// The names a page is saved under: the save dialog's default name and the path with the extension of the
// chosen format.
#include <ctime>
#include <string>

namespace scribvel {

// "Scribvel-<page + 1>-<year>.<month>.<day>-<hour>.<minute>.<second>"; without a local time the date is
// 0.0.0 and the time -1.-1.-1.
std::string DefaultSaveName(int page, const struct tm* local);
// The chosen name with the extension of filter index 0 to 3 (bmp, jpg, gif, png) appended, even when it
// already ends in one.
std::string SavePath(const std::string& chosen, int filterIndex);

}  // namespace scribvel
