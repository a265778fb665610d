#pragma once
// One copy of a program per user: an exclusive flock on a lock file, held until the process ends.
#include <string>

#include "sys/Export.h"

namespace plat {

// Takes the lock "<name>.lock" in $XDG_RUNTIME_DIR (else in a private per-user folder under the temporary
// folder, else the data folder) without waiting. True when this
// process holds it now (also when it already did); false when another process holds it or the file cannot
// be opened. The lock is never released before the process ends.
PLATFORM_API bool AcquireInstanceLock(const std::string& name);

}  // namespace plat
