#pragma once
// ICPresentationEvents: how the meeting core reaches the co-operative presentation client, once one
// exists: its packets and the meeting events it follows.
#include <cstdint>

class ICPresentationEvents {
public:
    virtual ~ICPresentationEvents() = default;
    // One received presentation packet, valid during the call; handled before the call returns.
    virtual int OnReceive(const uint8_t* data, uint32_t length) = 0;
    // type 1 (a meeting event): arg 3 = the own entry succeeded (data non-null: the own user has just
    // taken the main place and is to be announced as presenter); arg 2 = the meeting was left.
    virtual int OnEvent(int type, int arg, void* data) = 0;
};
