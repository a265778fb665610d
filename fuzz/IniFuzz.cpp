// Any file content must load without fault, and what loads must keep the reader's promises: section and
// key names unique, values free of comment markers and of blanks at their ends.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/IniFile.h"

namespace {

// One scratch file per process, removed when the run ends.
std::string ScratchFile() {
    static char pattern[] = "/tmp/fuzz-ini-XXXXXX";
    int fd = ::mkstemp(pattern);
    if (fd < 0) abort();
    ::close(fd);
    ::atexit([] { ::unlink(pattern); });
    return pattern;
}

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

bool Trimmed(const std::string& text, const char* set) {
    return text.empty() || (text.find_first_of(set) != 0 && text.find_last_of(set) != text.size() - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = ScratchFile();
    FILE* file = ::fopen(path.c_str(), "wb");
    if (!file) abort();
    ::fwrite(data, 1, size, file);
    ::fclose(file);

    IniFile ini;
    Check(ini.Load(path) == 0);
    for (int s = 0; s < ini.GetSectionCount(); ++s) {
        const IniSection& section = ini.GetSectionAt(s);
        Check(&ini.GetSection(section.GetName()) == &section);
        Check(section.GetName().find_first_of("#;]") == std::string::npos);
        for (int k = 0; k < section.GetKeyCount(); ++k) {
            const IniKey& key = section.GetKeyAt(k);
            Check(&section.GetKey(key.GetName()) == &key);
            Check(key.GetValue().find_first_of("#;") == std::string::npos);
            Check(Trimmed(key.GetValue(), " \t\r\n") && Trimmed(key.GetName(), " \t"));
            Check(!key.GetName().empty() || !key.GetValue().empty());
        }
    }
    Check(&ini.GetSection("no]such") == &IniSection::Empty());  // names never hold "]"
    return 0;
}
