// The main window's notes and notices: received notes in a note window of their own, the note window
// for sending, and the pop-up notices of a user's entry, a speak request and a chat request.
#include "ParlevoDlg.h"

void CParlevoDlg::OpenNoteWindow(uint32_t) {}
