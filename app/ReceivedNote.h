#pragma once
// A note received from another user: shown in a modeless note window of its own and appended to the
// notes file, the sender's name taken from the user directory in the code page of the sender's record.
#include <cstdint>
#include <string>

#include "NoteWnd.h"

class CMeetingCore;

// note: the received bytes with their prefix. The window frees itself when it ends; reply sends the answer.
CNoteDlg* ShowReceivedNote(CMeetingCore& core, uint32_t sender, const std::string& note,
                           CNoteDlg::Sender reply);
