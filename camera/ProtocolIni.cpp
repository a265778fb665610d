/*
 * Reads and writes protocol settings through a profile file object, with limits on text length and
 * section list size. Existence is judged by content: a section without keys or a key with an empty
 * value counts as absent. Over-long values are cut on reading but refused on writing.
 */
#include "ProtocolIni.h"

namespace {
constexpr size_t kSectionListBytes = 16384;
}

bool CProtocolIni::SectionExists(const std::string& section) const {
    return !file_.KeyNames(section).empty();
}

bool CProtocolIni::KeyExists(const std::string& section, const std::string& key) const {
    return !file_.Value(section, key).empty();
}

std::string CProtocolIni::ReadValue(const std::string& section, const std::string& key) const {
    std::string value = file_.Value(section, key);
    if (value.size() > kMaxText) value.resize(kMaxText);
    return value;
}

bool CProtocolIni::WriteKey(const std::string& section, const std::string& key,
                            const std::string& value) const {
    if (section.size() > kMaxText || key.size() > kMaxText || value.size() > kMaxText) return false;
    return file_.Write(section, key, value);
}

bool CProtocolIni::GetSectionNames(std::vector<std::string>& list) const {
    std::vector<std::string> names = file_.SectionNames();
    // The names travel as a zero-separated list ending in two zeros.
    size_t bytes = 1;
    // Each name costs its length plus one: "HY" and "SYTY" make 1 + 3 + 5 = 9 bytes.
    for (const std::string& n : names) bytes += n.size() + 1;
    if (bytes > kSectionListBytes - 1) return false;
    for (std::string& n : names)
        if (!n.empty()) list.push_back(std::move(n));
    return true;
}
