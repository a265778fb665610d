/*
 * Reads one section of the language file into a key-to-text map and converts text between UTF-8
 * and the system code page. Load takes all its keys at once, so later lookups use the map without
 * touching the file. The conversions ask for the code page on each call and give an empty string
 * when they fail as a whole.
 */
#include "UiTexts.h"

#include <strings.h>

#include "base/CodePageInfo.h"
#include "base/IniFile.h"
#include "sys/CodePage.h"

namespace ballot {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    // Sizes are compared first because views need not be null-terminated and strncasecmp must stay
    // within both.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

const IniSection* FindSection(const IniFile& file, std::string_view name) {
    for (int i = 0; i < file.GetSectionCount(); ++i)
        if (SameName(file.GetSectionAt(i).GetName(), name)) return &file.GetSectionAt(i);
    return nullptr;
}

std::string FindValue(const IniSection& section, std::string_view key) {
    for (int i = 0; i < section.GetKeyCount(); ++i)
        if (SameName(section.GetKeyAt(i).GetName(), key)) return section.GetKeyAt(i).GetValue();
    return {};
}

std::string CodePage() {
    return plat::CodePageName(CodePageInfo::Instance().SystemCodePage());
}

// Length in bytes of the UTF-8 character that starts with lead.
size_t Utf8Width(unsigned char lead) {
    // A stray continuation byte counts as one byte wide, so ToWireCut still moves forward.
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

}  // namespace

void UiTexts::Load(const std::string& path, std::string_view section, const std::vector<std::string>& keys) {
    texts_.clear();
    IniFile file;
    // found points into file, so the values are copied into texts_ while file is still alive.
    const IniSection* found = file.Load(path) == 0 ? FindSection(file, section) : nullptr;
    for (const std::string& key : keys) texts_[key] = found ? FindValue(*found, key) : std::string();
}

const std::string& UiTexts::operator[](const std::string& key) {
    return texts_[key];
}

std::string FromWire(std::string_view bytes) {
    return plat::ConvertEncodingReplacing(CodePage(), "UTF-8", bytes, "?").value_or(std::string());
}

std::string ToWire(std::string_view utf8) {
    return plat::ConvertEncodingReplacing("UTF-8", CodePage(), utf8, "?").value_or(std::string());
}

size_t WireLength(std::string_view utf8) {
    return ToWire(utf8).size();
}

std::string ToWireCut(std::string_view utf8, size_t maxBytes) {
    std::string out;
    for (size_t at = 0; at < utf8.size();) {
        const size_t width = std::min(Utf8Width(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
        const std::string one = ToWire(utf8.substr(at, width));
        // Stopping at the first character that does not fit keeps the result a prefix: with
        // maxBytes 3 and two characters of two wire bytes each, only the first is kept.
        if (out.size() + one.size() > maxBytes) break;
        out += one;
        at += width;
    }
    return out;
}

}  // namespace ballot
