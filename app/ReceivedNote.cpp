/*
 * Shows a received note and logs it. The sender is looked up first, then the prefix gives the
 * text's start and code page. The window gets decoded wide strings, while the log entry gets the
 * name and text as undecoded bytes.
 */
#include "ReceivedNote.h"

#include <ctime>

#include "NotePrefix.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "meeting/MeetingCore.h"
#include "meeting/NoteLog.h"

CNoteDlg* ShowReceivedNote(CMeetingCore& core, uint32_t sender, const std::string& note,
                           CNoteDlg::Sender reply) {
    UserRecord record;
    UserPresence presence;
    // A sender missing from the directory does not stop the note: the window then carries a
    // translated placeholder name, and the log entry is told through the same flag.
    const bool known = core.Directory().GetUserRecord(sender, record, presence);
    const int systemPage = CodePageInfo::Instance().SystemCodePage();
    // The name stays in its record's code page, in the window and in the file alike.
    const std::wstring name =
        known ? ToWideString(record.Name(), static_cast<int>(record.CodePage()))
              : ToWideString(FromUtf8(GetLangText("others", "UnAquire"), systemPage), systemPage);
    const NotePrefix prefix = ReadNotePrefix(reinterpret_cast<const uint8_t*>(note.data()), note.size());
    const std::string text = note.substr(prefix.skipped);
    // A prefix that names no code page yields 0, and the text is then read in the system's code
    // page.
    const int codePage = prefix.codePage != 0 ? static_cast<int>(prefix.codePage) : systemPage;
    auto* window = new CNoteDlg(nullptr, true, sender, name, ToWideString(text, codePage), std::move(reply));
    window->Show();
    window->Raise();
    NoteLog::AppendEntry(NoteLog::ReceivedEntry(sender, record.Name(), known, text, ::time(nullptr)));
    return window;
}
