/*
 * Builds a multi-line text about one meeting in the program's language. MeetingInfoText takes the
 * plan from the record once and appends pairs of label and value in a fixed order, with helpers
 * that turn ids, flags, modes and times into text. Names and the description are held in code
 * pages and converted to UTF-8 as they are added. A name, mode or time that cannot be resolved
 * becomes an empty string, so its line still appears with the label alone.
 */
#include "lists/MeetingInfoText.h"

#include <cstdio>

#include "base/CodePageInfo.h"
#include "base/LangText.h"

namespace {

std::string YesNo(bool yes) {
    return yes ? GetLangFormat("Yes") : GetLangFormat("No");
}

std::string ModeText(uint32_t mode) {
    switch (mode) {
        case 0:
        case 1:
            return GetLangFormat("modefree");
        case 2:
            return GetLangFormat("modechair");
        case 3:
            return GetLangFormat("AutoOpen");
        default:
            return {};
    }
}

std::string UserName(const UserDirectoryModel& directory, uint32_t user) {
    UserRecord record;
    UserPresence presence;
    if (user == 0 || !directory.GetUserRecord(user, record, presence)) return {};
    return ToUtf8(record.Name(), static_cast<int>(record.CodePage()));
}

}  // namespace

std::string MeetingTimeText(std::time_t when) {
    std::tm local{};
    // localtime_r returns null when the year does not fit in tm_year.
    if (!localtime_r(&when, &local)) return {};
    char y[16], mo[16], d[16], h[16], mi[16];
    std::snprintf(y, sizeof y, "%04d", local.tm_year + 1900);
    std::snprintf(mo, sizeof mo, "%02d", local.tm_mon + 1);
    // The day is the one part without padding: tm_mon 2 and tm_mday 5 give "03" and "5".
    std::snprintf(d, sizeof d, "%d", local.tm_mday);
    std::snprintf(h, sizeof h, "%02d", local.tm_hour);
    std::snprintf(mi, sizeof mi, "%02d", local.tm_min);
    return std::string(y) + GetLangFormat("Year") + mo + GetLangFormat("Mon") + d + GetLangFormat("Day") + h +
           GetLangFormat("Hon") + mi + GetLangFormat("Min");
}

std::string MeetingInfoText(const MeetingInfo& info, uint32_t ownUser, const UserDirectoryModel& directory) {
    const MeetingPlan plan = info.Plan();
    const auto line = [](const std::string& label, const std::string& value) {
        return label + " " + value + "\n";
    };
    std::string text;
    text += line(GetLangFormat("Secretary"), UserName(directory, plan.Secretary()));
    text += line(GetLangFormat("Compere"), UserName(directory, info.Chairman()));
    text += "\n";
    text += line(GetLangFormat("relation"), YesNo(info.IsRelated(ownUser)));
    // An own id of 0 means no user, so the plan is not asked and the answer is No.
    text += line(GetLangFormat("speak"), YesNo(ownUser != 0 && plan.IsSpeaker(ownUser)));
    text += line(GetLangFormat("pass"), YesNo(info.HasPassword()));
    text += line(GetLangFormat("mode"), ModeText(plan.Mode()));
    text += "\n";
    text += line(GetLangFormat("MeetingBegintime"), MeetingTimeText(static_cast<std::time_t>(plan.Begin())));
    text += line(GetLangFormat("CreateTime"), MeetingTimeText(static_cast<std::time_t>(info.Created())));
    text += line(GetLangFormat("MeetingLen"),
                 plan.Unlimited() ? GetLangFormat("NoLimitLen")
                                  : std::to_string(plan.LengthMinutes()) + GetLangFormat("Min"));
    // The description is decoded with the plan's code page and, unlike the lines above, gets no
    // newline after it.
    text += GetLangFormat("Explain") + " " + ToUtf8(info.Description(), static_cast<int>(plan.CodePage()));
    return text;
}
