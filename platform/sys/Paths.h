#pragma once
// Where the program keeps its files: the data folder for what it writes, the resource folder for what it
// only reads.
#include <filesystem>
#include <string>

#include "sys/Export.h"

namespace plat {

// $PARLEVO_HOME, else $XDG_CONFIG_HOME/parlevo, else $HOME/.config/parlevo. Created (mode 0700) when
// missing. Empty when no folder can be found or made.
PLATFORM_API std::filesystem::path DataFolder();

// $PARLEVO_RES, else the installed resource folder, else the source tree's res/ folder.
PLATFORM_API std::filesystem::path ResourceFolder();

// The last part of a path, accepting '/' and '\' as separators.
PLATFORM_API std::string BaseName(const std::string& path);

// Writes bytes to a file that only the user can read (0600): the data goes to a temporary file in the
// same folder, which is then renamed over the target, so a crash never leaves half a file. False on any
// failure (an empty path included), with the target untouched.
PLATFORM_API bool WritePrivateFileAtomic(const std::filesystem::path& target, const std::string& bytes);

// Appends bytes to a file that only the user can read; a missing file is created with mode 0600. False
// when the file cannot be opened or the write fails; a failed write leaves the file as it was.
PLATFORM_API bool AppendPrivateFile(const std::filesystem::path& target, const std::string& bytes);

// Opens one of the program's own files for writing (flags as for open(2): O_WRONLY, O_CREAT, O_APPEND,
// O_TRUNC) and makes it 0600. A symbolic link is not followed and a FIFO, device or other non-regular
// file is refused, without blocking. The descriptor (close-on-exec), or -1 with errno set.
PLATFORM_API int OpenPrivateFile(const std::filesystem::path& target, int flags);

// The whole content of a regular file into *bytes; a FIFO or other non-regular file is refused without
// blocking. False (errno set) when the file cannot be read.
PLATFORM_API bool ReadRegularFile(const std::filesystem::path& source, std::string* bytes);

}  // namespace plat
