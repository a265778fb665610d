/*
 * Starts child programs with posix_spawnp and collects their exit status with waitpid. The pid
 * from SpawnProcess goes to WaitProcess or EndProcess, and a child stays a zombie until one of
 * them reaps it.
 */
#include "sys/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "sys/Sync.h"

extern char** environ;

namespace plat {

SpawnResult SpawnProcess(const std::vector<std::string>& argv, bool quietInput) {
    SpawnResult result;
    if (argv.empty() || argv[0].empty()) {
        result.error = EINVAL;
        return result;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow the strings of argv, which outlives the call; the list must end with a
    // null pointer.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quietInput) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling, whatever the parent ignores (SIGPIPE above all).
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Without an empty mask the child would inherit the signals that the calling thread blocks.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.error = rc;
        return result;
    }
    result.pid = pid;
    return result;
}

std::optional<int> WaitProcess(pid_t pid, uint32_t timeoutMs) {
    if (pid <= 0) return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // An infinite wait blocks in waitpid; a limited one polls every 5 ms. With a timeout of 0
        // the child is looked at once.
        pid_t r = ::waitpid(pid, &status, timeoutMs == kInfinite ? 0 : WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // A child killed by SIGKILL (9) gives 137.
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return std::nullopt;
        }
        if (r < 0 && errno != EINTR) return std::nullopt;
        if (timeoutMs != kInfinite && std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        if (r == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void EndProcess(pid_t pid, uint32_t graceMs) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // Any code, 0 included, means the child is reaped; its pid may then be reused, so no further
    // signal may go to it.
    if (WaitProcess(pid, graceMs)) return;
    ::kill(pid, SIGKILL);
    WaitProcess(pid, kInfinite);
}

SpawnResult OpenWithDesktop(const std::string& pathOrUrl) {
    return SpawnProcess({"xdg-open", pathOrUrl});
}

}  // namespace plat
