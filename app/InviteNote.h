#pragma once
// The invitation a user-menu command sends as a note: the invitation text, the meeting's name, two spaces,
// the password label and the meeting's password, all in the code page the note is sent in.
#include <string>

class MeetingInfo;

// meeting may be null (the meeting is not listed): name and password are then empty.
std::string InviteNote(const MeetingInfo* meeting, int codePage);
