/*
 * Builds the text blocks of the note log and appends them to its file. Sent and received entries
 * differ only in their opening words; EntryAfter adds the rest. Append stamps a sent note with the
 * current time and writes it, while a received note is built with ReceivedEntry first and then
 * given to AppendEntry.
 */
#include "meeting/NoteLog.h"

#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "base/TimeText.h"
#include "sys/Paths.h"

namespace {

std::string InSystemCodePage(const std::string& utf8) {
    return FromUtf8(utf8, CodePageInfo::Instance().SystemCodePage());
}

// The entry after its opening words (who sent or received the note, in the system code page).
std::string EntryAfter(std::string entry, uint32_t peer, std::string_view name, bool nameKnown,
                       std::string_view note, time_t when) {
    // Peer 42 named Ann gives "42 ", the Name label, "Ann ", the exinfo label, then the time and
    // the note on lines of their own. Only the labels are converted; name and note are added byte
    // for byte.
    entry += std::to_string(peer);
    entry += ' ';
    entry += InSystemCodePage(GetLangText("others", "Name"));
    entry += nameKnown ? std::string(name) : InSystemCodePage(GetLangText("others", "UnAquire"));
    entry += ' ';
    entry += InSystemCodePage(GetLangText("others", "exinfo"));
    entry += "\r\n";
    entry += TimeText(when);
    entry += "\r\n";
    entry += note;
    // The first line end closes the note, the other two leave two blank lines before the next
    // entry.
    entry += "\r\n\r\n\r\n";
    return entry;
}

}  // namespace

std::string NoteLog::Entry(uint32_t receiver, std::string_view name, bool nameKnown, std::string_view note,
                           time_t when) {
    return EntryAfter(InSystemCodePage(GetLangText("others", "SendToID")), receiver, name, nameKnown, note,
                      when);
}

std::string NoteLog::ReceivedEntry(uint32_t sender, std::string_view name, bool nameKnown,
                                   std::string_view note, time_t when) {
    return EntryAfter(InSystemCodePage(GetLangText("common", "Receive")) + " ID:", sender, name, nameKnown,
                      note, when);
}

std::filesystem::path NoteLog::Path() {
    return plat::DataFolder() / kFileName;
}

bool NoteLog::Append(uint32_t receiver, std::string_view name, bool nameKnown, std::string_view note) {
    return AppendEntry(Entry(receiver, name, nameKnown, note, ::time(nullptr)));
}

bool NoteLog::AppendEntry(const std::string& entry) {
    const std::filesystem::path folder = plat::DataFolder();
    // With an empty folder the joined path would be relative and the note would land in the
    // working directory.
    if (folder.empty()) return false;
    return plat::AppendPrivateFile(folder / kFileName, entry);
}
