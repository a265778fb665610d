#include "XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Reads the display number the server writes once it listens; empty when it does not within the wait.
std::string ReadDisplayNumber(int fd, int waitMs) {
    std::string text;
    while (text.empty() || text.back() != '\n') {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) return {};
        char buffer[16];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return {};
        text.append(buffer, size_t(n));
        if (text.size() > 12) return {};
    }
    text.pop_back();
    return text;
}

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height, int depth, const std::vector<std::string>& extra) {
    // The server picks a free display number itself (its lock files make that atomic between processes
    // starting servers at the same time) and writes it to the pipe.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    const std::string screen =
        std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    std::vector<std::string> args{"Xvfb",      "-displayfd", std::to_string(pipeFds[1]),
                                  "-screen",   "0",          screen,
                                  "-nolisten", "tcp",        "-noreset"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // A test that dies takes its server along, so nothing keeps the test's output open after it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        fcntl(pipeFds[1], F_SETFD, 0);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    const std::string number = pid_ > 0 ? ReadDisplayNumber(pipeFds[0], 10000) : std::string();
    close(pipeFds[0]);
    if (!number.empty()) {
        name_ = ":" + number;
        display_ = XOpenDisplay(name_.c_str());
    }
    if (!display_ && pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

XvfbDisplay::~XvfbDisplay() {
    if (display_) XCloseDisplay(display_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}
