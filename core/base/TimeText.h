#pragma once
// Local-time texts for logs, notes and file names.
#include <ctime>
#include <string>

// "(YYYY-MM-DD hh:mm:ss)" of t in local time.
std::string TimeText(time_t t);
// TimeText of the current time.
std::string TimeStampText();
// "(YYYY-MM-DD hh.mm.ss)" of the current local time, usable in file names.
std::string FormatFileTimeStamp();
// The same of t.
std::string FileTimeStampText(time_t t);
