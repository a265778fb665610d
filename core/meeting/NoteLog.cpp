#include "meeting/NoteLog.h"

#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "base/TimeText.h"
#include "sys/Paths.h"

namespace {

std::string InSystemCodePage(const std::string& utf8) {
    return FromUtf8(utf8, CodePageInfo::Instance().SystemCodePage());
}

}  // namespace

std::string NoteLog::Entry(uint32_t receiver, std::string_view name, bool nameKnown, std::string_view note,
                           time_t when) {
    std::string entry = InSystemCodePage(GetLangText("others", "SendToID"));
    entry += std::to_string(receiver);
    entry += ' ';
    entry += InSystemCodePage(GetLangText("others", "Name"));
    entry += nameKnown ? std::string(name) : InSystemCodePage(GetLangText("others", "UnAquire"));
    entry += ' ';
    entry += InSystemCodePage(GetLangText("others", "exinfo"));
    entry += "\r\n";
    entry += TimeText(when);
    entry += "\r\n";
    entry += note;
    entry += "\r\n\r\n\r\n";
    return entry;
}

std::filesystem::path NoteLog::Path() {
    return plat::DataFolder() / kFileName;
}

bool NoteLog::Append(uint32_t receiver, std::string_view name, bool nameKnown, std::string_view note) {
    const std::filesystem::path folder = plat::DataFolder();
    if (folder.empty()) return false;
    return plat::AppendPrivateFile(folder / kFileName,
                                   Entry(receiver, name, nameKnown, note, ::time(nullptr)));
}
