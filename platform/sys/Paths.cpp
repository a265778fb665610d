/*
 * Resolves the folders for written and read-only data from environment variables, and does the
 * file input and output behind them. Descriptors for existing or appended files come from
 * OpenRegular, which admits regular files only; OpenPrivateFile adds the refusal of links and the
 * 0600 mode, and AppendPrivateFile builds on that. Whole-file replacement takes another path,
 * through a temporary file and a rename. No state is kept between calls, so a changed variable
 * takes effect at the next call.
 */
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

// The first variable that is set and not empty decides alone: if its folder cannot be made, the
// result is empty and the later variables are not tried.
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

// Both "a/b\c" and "c" give "c"; a path that ends in a separator gives an empty string.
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
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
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
    if (!target.has_filename()) return false;  // an empty path is no file of the working directory
    fs::path tmp = target;
    // The temporary file sits beside the target because rename replaces a file atomically only
    // within one file system.
    tmp += ".tmpXXXXXX";
    std::string pattern = tmp.string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    bool ok = WriteAll(fd, bytes);
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on an incomplete file.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(pattern.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(pattern.c_str());
    return ok;
}

namespace {
// Opens path with flags without blocking on a FIFO, and keeps the descriptor only for a regular file.
int OpenRegular(const fs::path& path, int flags, mode_t mode) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close, which could change errno itself.
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
}  // namespace

int OpenPrivateFile(const fs::path& target, int flags) {
    int fd = OpenRegular(target, flags | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    // A file made earlier with a wider mode becomes private too.
    if (::fchmod(fd, 0600) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool ReadRegularFile(const fs::path& source, std::string* bytes) {
    int fd = OpenRegular(source, O_RDONLY, 0);
    if (fd < 0) return false;
    // Collected locally, so *bytes keeps its old content when a read fails halfway.
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            // Callers read errno: RegistryStore::Load tells a missing file from an unreadable one
            // by ENOENT.
            errno = error;
            return false;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    *bytes = std::move(content);
    return true;
}

bool AppendPrivateFile(const fs::path& target, const std::string& bytes) {
    int fd = OpenPrivateFile(target, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0) return false;
    // The size before the write is the length to go back to: if 30 of 50 bytes reach a 100-byte
    // file, it is cut to 100 again.
    struct stat before {};
    bool ok = ::fstat(fd, &before) == 0;
    // A write cut short (a full disk) takes back what it wrote: no torn entry stays.
    if (ok && !WriteAll(fd, bytes)) {
        ok = false;
        const bool undone = ::ftruncate(fd, before.st_size) == 0;
        static_cast<void>(undone);  // false either way; nothing else can be done about it
    }
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace plat
