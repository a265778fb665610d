#pragma once
// The call record of the fake tool libraries: each call appends one line ("Name arg ...") to the file
// named by $PARLEVO_FAKE_LOG; a call named in $PARLEVO_FAKE_FAIL (comma-separated) fails as the real one
// may. Compiled into every fake; exports nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fake {

inline void Record(const char* format, ...) {
    const char* path = std::getenv("PARLEVO_FAKE_LOG");
    if (!path || !*path) return;
    char line[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0) return;
    size_t len = std::min(static_cast<size_t>(n), sizeof line - 2);
    line[len++] = '\n';
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ssize_t written = ::write(fd, line, len);  // one append per line: lines of threads do not mix
    (void)written;
    ::close(fd);
}

inline bool ShouldFail(const char* call) {
    const char* list = std::getenv("PARLEVO_FAKE_FAIL");
    if (!list) return false;
    std::string all = std::string(",") + list + ",";
    return all.find(std::string(",") + call + ",") != std::string::npos;
}

inline const char* Text(const char* s) {
    return s ? s : "(null)";
}

}  // namespace fake
