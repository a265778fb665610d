/*
 * Passes the first-instance question and the desktop name on to the screen-sharing server code.
 */
#include "ScreenShareInstance.h"

#include "scrServer.h"

bool FirstScreenShareInstance() {
    return IsFirstServerInstance();
}

ScreenShareServer::ScreenShareServer() : server_(std::make_unique<scrServer>()) {}

// Defined here because destroying the unique_ptr needs the complete scrServer type, which the
// header only declares.
ScreenShareServer::~ScreenShareServer() = default;

void ScreenShareServer::SetDesktopName(const char* name) {
    server_->SetDesktopName(name);
}
