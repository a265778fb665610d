#include "InviteNote.h"

#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "protocol/MeetingRecords.h"

std::string InviteNote(const MeetingInfo* meeting, int codePage) {
    // The record's texts are in its own code page, the language texts in UTF-8.
    const int recordPage = meeting ? static_cast<int>(meeting->Plan().CodePage()) : 0;
    const std::string name = meeting ? ToUtf8(meeting->Name(), recordPage) : std::string();
    const std::string password = meeting ? ToUtf8(meeting->Password(), recordPage) : std::string();
    return FromUtf8(GetLangText("others", "InviteJoinMeeting") + name + "  " +
                        GetLangText("enter_meeting_pwd", "PWD") + password,
                    codePage);
}
