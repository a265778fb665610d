#include "sys/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "sys/Paths.h"

namespace plat {
namespace {

// The user's runtime folder, or else one folder per user under the temporary folder: the lock must be
// shared by every copy the user starts, whatever data folder each copy uses. A folder that is not a plain
// directory of this user's, closed to others, is not used.
std::filesystem::path LockFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::filesystem::path folder = runtime;
        if (std::filesystem::is_directory(folder)) return folder;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path folder =
        std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("parlevo-" + std::to_string(::getuid()));
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 077) == 0)
        return folder;
    return DataFolder();
}

}  // namespace

bool AcquireInstanceLock(const std::string& name) {
    static std::mutex lock;
    static std::set<std::string> held;
    std::lock_guard guard(lock);
    if (held.count(name)) return true;
    const std::filesystem::path folder = LockFolder();
    if (folder.empty()) return false;
    const std::string path = (folder / (BaseName(name) + ".lock")).string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    held.insert(name);  // the descriptor stays open, and the lock held, until the process ends
    return true;
}

}  // namespace plat
