#include "XvfbDisplay.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

XvfbDisplay::XvfbDisplay(int width, int height, int depth, const std::vector<std::string>& extra) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 20 && !display_; ++attempt) {
        int number = 151 + int(random() % 700);
        std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        struct stat st;
        if (stat(lock.c_str(), &st) == 0 || stat(socket.c_str(), &st) == 0) continue;
        name_ = ":" + std::to_string(number);
        std::string screen =
            std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
        std::vector<std::string> args{"Xvfb", name_, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        for (int i = 0; i < 200 && !display_; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            if (stat(socket.c_str(), &st) == 0) display_ = XOpenDisplay(name_.c_str());
        }
        if (!display_ && pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
}

XvfbDisplay::~XvfbDisplay() {
    if (display_) XCloseDisplay(display_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}
