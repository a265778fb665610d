#pragma once
// Starting other programs: always with an argument vector, never through a shell.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sys/Export.h"

namespace plat {

struct SpawnResult {
    pid_t pid = -1;
    int error = 0;  // errno of a failed start
    bool ok() const { return pid > 0; }
};

// Starts argv[0] (searched on PATH when it holds no '/') with exactly these arguments. The child gets the
// parent's environment; stdin is /dev/null when quietInput is set.
PLATFORM_API SpawnResult SpawnProcess(const std::vector<std::string>& argv, bool quietInput = true);

// Waits for a child to end, at most timeoutMs (kInfinite from Sync.h waits for ever). Returns its exit code
// (128 + signal when killed), or nullopt when it is still running or is not our child.
PLATFORM_API std::optional<int> WaitProcess(pid_t pid, uint32_t timeoutMs);

// Asks a child to end (SIGTERM), then kills it (SIGKILL) when it has not ended within graceMs; reaps it.
PLATFORM_API void EndProcess(pid_t pid, uint32_t graceMs);

// Opens a document or web address with the desktop's handler (xdg-open).
PLATFORM_API SpawnResult OpenWithDesktop(const std::string& pathOrUrl);

}  // namespace plat
