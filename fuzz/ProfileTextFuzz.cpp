// Profile files are edited by hand: any text must parse, read and take a new value without harm, and a
// value that was set must read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sys/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    plat::ProfileText profile(text);
    for (const std::string& section : profile.SectionNames())
        for (const std::string& key : profile.KeyNames(section)) (void)profile.Value(section, key);
    std::string section = profile.SectionNames().empty() ? "EVI-D100" : profile.SectionNames().front();
    if (profile.Set(section, "Pos1", "0028FFF0")) {
        plat::ProfileText again(profile.Text());
        if (!section.empty() && section.find_first_of("\r\n]") == std::string::npos &&
            again.Value(section, "Pos1") != "0028FFF0")
            __builtin_trap();
    }
    return 0;
}
