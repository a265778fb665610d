#pragma once
// libballotix: polls, votes and results.
#include "msg/MessageRegistry.h"

#define BALLOTIX_API extern "C" __attribute__((visibility("default")))

// Called with (packet, length, 0); keeps nothing after the call.
using PollSendFunc = int (*)(void* data, int len, int zero);

class IPollClient {
public:
    virtual void SetSendFunc(PollSendFunc func) = 0;
    virtual void SetUser(int user, int isChair) = 0;
    // Handles a packet whose length field equals len and whose userId is the own one; may answer through
    // the send function from inside the call. Packets over 1,024 bytes are refused.
    virtual int OnReceive(const void* data, unsigned len, int userId) = 0;
    virtual void Show(int command) = 0;
    virtual void Close() = 0;
    virtual void EnterMeeting(int meeting) = 0;
    virtual void SetLanguage(const char* file) = 0;

protected:
    ~IPollClient() = default;
};

BALLOTIX_API IPollClient* CreatePollClient();
