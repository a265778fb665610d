#pragma once
// The viewing end of a desktop share: connects to the conference server, introduces the connection as
// the viewer's end of the share with the sharer, waits for the server's answer, and then offers the RFB
// stream to a local viewer program on a port of 127.0.0.1, copying bytes both ways.
#include <atomic>
#include <cstdint>
#include <string>

class ViewerRelay {
public:
    static constexpr int kDisplayBase = 5900;  // port of display 0 for viewers that take "host:display"

    ViewerRelay() = default;
    ~ViewerRelay();
    ViewerRelay(const ViewerRelay&) = delete;
    ViewerRelay& operator=(const ViewerRelay&) = delete;

    // Connects to host:port, sends the relay records (`myId` the viewer, `otherId` the sharer), reads the
    // 4-byte answer (waiting at most answerTimeoutMs) and listens on 127.0.0.1 at `localPort` (0: any
    // free port; -1: the first free one of kDisplayBase..kDisplayBase+99). False with a message on failure.
    bool Open(const std::string& host, int port, uint32_t myId, uint32_t otherId, int localPort,
              int answerTimeoutMs, std::string* error);
    int LocalPort() const { return localPort_; }
    // Takes one local connection of our own user (waiting at most acceptTimeoutMs; connections from other
    // users are refused) and copies bytes both ways until either side closes; then closes both. False
    // when no local connection of ours came.
    bool Run(int acceptTimeoutMs);
    int Refused() const { return refused_; }  // local connections refused for belonging to another user

private:
    int AcceptOwnUsersViewer(int acceptTimeoutMs);

    std::atomic<int> refused_{0};
    int relayFd_ = -1;
    int listenFd_ = -1;
    int localPort_ = 0;
};

// Splits "host:port" (the last colon separates); false when the port is not a number in 1..65535.
bool SplitHostPort(const std::string& text, std::string& host, int& port);
