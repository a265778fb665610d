#pragma once
// Access to "protocol.ini": one section per protocol with its settings. Every call reads or writes the
// file at that moment.
#include <string>
#include <vector>

#include "sys/ProfileFile.h"

class CProtocolIni {
public:
    static constexpr size_t kMaxText = 4096;  // longest section, key or value read or written

    explicit CProtocolIni(std::string path) : file_(std::move(path)) {}

    bool SectionExists(const std::string& section) const;
    // True when the key has a non-empty value.
    bool KeyExists(const std::string& section, const std::string& key) const;
    std::string ReadValue(const std::string& section, const std::string& key) const;
    bool WriteKey(const std::string& section, const std::string& key, const std::string& value) const;
    // The non-empty section names in file order; false (list untouched) when they do not fit the
    // 16 KiB the list may take.
    bool GetSectionNames(std::vector<std::string>& list) const;

private:
    plat::ProfileFile file_;
};
