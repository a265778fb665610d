#include "screen/XConnection.h"

#include <mutex>
#include <set>

namespace plat::screen {

namespace {

// Errors on our own connections (a window that went away between two requests) are expected and
// ignored; those of other connections in the process go to the handler that was there before.
std::mutex displaysLock;
std::set<Display*> ourDisplays;
XErrorHandler previousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
    {
        std::lock_guard<std::mutex> guard(displaysLock);
        if (ourDisplays.count(display)) return 0;
    }
    return previousHandler ? previousHandler(display, error) : 0;
}

}  // namespace

std::mutex& ExtensionListLock() {
    static std::mutex lock;
    return lock;
}

XConnection::~XConnection() {
    Close();
}

bool XConnection::Open(const std::string& name) {
    static std::once_flag threadsReady;
    std::call_once(threadsReady, [] {
        XInitThreads();
        previousHandler = XSetErrorHandler(OnXError);
    });
    Close();
    display_ = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display_) return false;
    std::lock_guard<std::mutex> guard(displaysLock);
    ourDisplays.insert(display_);
    return true;
}

void XConnection::Close() {
    if (!display_) return;
    {
        std::lock_guard<std::mutex> lists(ExtensionListLock());
        XCloseDisplay(display_);
    }
    std::lock_guard<std::mutex> guard(displaysLock);
    ourDisplays.erase(display_);
    display_ = nullptr;
}

bool XConnection::HasExtension(const char* name) const {
    int opcode = 0, event = 0, error = 0;
    return display_ && XQueryExtension(display_, name, &opcode, &event, &error);
}

}  // namespace plat::screen
