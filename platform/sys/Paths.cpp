#include "sys/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#ifndef PARLEVO_INSTALLED_RES
#define PARLEVO_INSTALLED_RES "/usr/share/parlevo"
#endif
#ifndef PARLEVO_SOURCE_RES
#define PARLEVO_SOURCE_RES ""
#endif

namespace plat {

namespace fs = std::filesystem;

namespace {
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
}  // namespace

fs::path DataFolder() {
    fs::path folder;
    if (std::string home = Env("PARLEVO_HOME"); !home.empty()) {
        folder = home;
    } else if (std::string xdg = Env("XDG_CONFIG_HOME"); !xdg.empty()) {
        folder = fs::path(xdg) / "parlevo";
    } else if (std::string h = Env("HOME"); !h.empty()) {
        folder = fs::path(h) / ".config" / "parlevo";
    } else {
        return {};
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) return {};
        ::chmod(folder.c_str(), 0700);
    }
    return folder;
}

fs::path ResourceFolder() {
    if (std::string res = Env("PARLEVO_RES"); !res.empty()) return res;
    std::error_code ec;
    if (fs::is_directory(PARLEVO_INSTALLED_RES, ec)) return PARLEVO_INSTALLED_RES;
    return PARLEVO_SOURCE_RES;
}

std::string BaseName(const std::string& path) {
    size_t pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

namespace {
// Writes every byte, retrying after interruptions; false on any other error.
bool WriteAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

bool WritePrivateFileAtomic(const fs::path& target, const std::string& bytes) {
    fs::path tmp = target;
    tmp += ".tmpXXXXXX";
    std::string pattern = tmp.string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    bool ok = WriteAll(fd, bytes);
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(pattern.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(pattern.c_str());
    return ok;
}

bool AppendPrivateFile(const fs::path& target, const std::string& bytes) {
    int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);  // a file made earlier with a wider mode becomes private too
    bool ok = WriteAll(fd, bytes);
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace plat
