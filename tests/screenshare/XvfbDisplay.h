#pragma once
// A private Xvfb of a chosen size and depth for one test, on a display number the server picks, and the
// test's own connection to it. Stopped (by its process id) when the object goes. Extra arguments go to
// the server (for example "-extension", "RENDER" to leave an extension out).
#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <vector>

class XvfbDisplay {
public:
    XvfbDisplay(int width, int height, int depth, const std::vector<std::string>& extra = {});
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Ok() const { return display_ != nullptr; }
    const std::string& Name() const { return name_; }
    Display* Get() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};
