#pragma once
// The text the meeting list page shows for a meeting (UTF-8): secretary and chairman; whether the own
// user is related, a speaker, whether there is a password, the mode; begin and creation times and the
// planned length; the description. Labels come from section "wsprintf_set".
#include <cstdint>
#include <ctime>
#include <string>

#include "meeting/UserDirectoryModel.h"
#include "protocol/MeetingRecords.h"

std::string MeetingInfoText(const MeetingInfo& info, uint32_t ownUser, const UserDirectoryModel& directory);
// A time as year, month, day, hour and minute with their labels, in local time; empty when the time
// cannot be converted.
std::string MeetingTimeText(std::time_t when);
