#pragma once
// Two connected screen-sharing sockets on 127.0.0.1: the server end an encoder queues on, and the viewer
// end the test reads the bytes from.
#include <memory>

#include "ScrSocket.h"

struct LoopbackPair {
    ScrSocket listener;
    ScrSocket viewer;
    std::unique_ptr<ScrSocket> server;

    bool Open() {
        if (!listener.CreateSocket() || !listener.Bind(0, true, false) || !listener.Listen()) return false;
        if (!viewer.CreateSocket() || !viewer.ConnectTo("127.0.0.1", listener.LocalPort())) return false;
        server = listener.Accept();
        return server != nullptr;
    }
};
