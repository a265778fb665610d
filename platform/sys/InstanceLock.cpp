#include "sys/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "sys/Paths.h"

namespace plat {

bool AcquireInstanceLock(const std::string& name) {
    static std::mutex lock;
    static std::set<std::string> held;
    std::lock_guard guard(lock);
    if (held.count(name)) return true;
    std::filesystem::path folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) folder = runtime;
    if (folder.empty() || !std::filesystem::is_directory(folder)) folder = DataFolder();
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
