#pragma once
// Whether this copy of the program is the first one running for the user (only the first serves screen
// sharing), and the program's screen-sharing server behind its plug-in interface.
#include <memory>

#include "AppPlugins.h"

class scrServer;

// Asked once at start-up; the answer holds for the rest of the run.
bool FirstScreenShareInstance();

// The screen-sharing server of the first copy: it serves the viewer connections the relay hands it.
class ScreenShareServer : public IScreenShareServer {
public:
    ScreenShareServer();
    ~ScreenShareServer() override;
    void SetDesktopName(const char* name) override;
    scrServer* Server() override { return server_.get(); }

private:
    std::unique_ptr<scrServer> server_;
};
