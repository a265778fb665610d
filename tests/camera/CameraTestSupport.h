#pragma once
// Shared pieces of the camera tests: a "protocol.ini" in the test's data folder and owning handles for
// protocol objects, which end through Release.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "sys/Paths.h"
#include "tiltrak/ISerialPort.h"

struct ReleaseDeleter {
    void operator()(ISerialPort* p) const {
        if (p) p->Release();
    }
};
template <class T>
using Owned = std::unique_ptr<T, ReleaseDeleter>;

inline std::filesystem::path IniPath() {
    return plat::DataFolder() / "protocol.ini";
}

// Writes protocol.ini (or removes it for an empty text) and returns its path.
inline std::string WriteIni(const std::string& text) {
    std::filesystem::path path = IniPath();
    std::filesystem::remove(path);
    if (!text.empty()) std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

inline std::string ReadIni() {
    std::ifstream in(IniPath(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
