#include "meeting/NoteLog.h"

#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "base/TimeText.h"
#include "sys/Paths.h"

namespace {

std::string Others(const char* key) {
    return FromUtf8(GetLangText("others", key), CodePageInfo::Instance().SystemCodePage());
}

}  // namespace

std::string NoteLog::Entry(uint32_t receiver, std::string_view name, bool nameKnown, std::string_view note,
                           time_t when) {
    std::string entry = Others("SendToID");
    entry += std::to_string(receiver);
    entry += ' ';
    entry += Others("Name");
    entry += nameKnown ? std::string(name) : Others("UnAquire");
    entry += ' ';
    entry += Others("exinfo");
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
