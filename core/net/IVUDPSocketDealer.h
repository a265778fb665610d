#pragma once
// The callback interface of the meeting transport: whole frames and connection events, each with the
// context word given to MeetingTransport::SetDealer. The defaults do nothing and return 0.
#include <cstdint>

class IVUDPSocketDealer {
public:
    virtual ~IVUDPSocketDealer() = default;

    // frame starts with the channel word; valid only during the call (parser thread).
    virtual int OnFrame(const uint8_t* /*frame*/, uint32_t /*length*/, uint32_t /*context*/) { return 0; }
    virtual int OnConnected(uint32_t /*context*/) { return 0; }
    virtual int OnSent(int /*length*/, uint32_t /*context*/) { return 0; }
    virtual int OnClosed(uint32_t /*context*/) { return 0; }
    // Never raised by the transport.
    virtual int OnSpare(uint32_t /*context*/) { return 0; }
    virtual int OnError(int /*code*/, uint32_t /*context*/) { return 0; }
    virtual int OnReconnected(uint32_t /*context*/) { return 0; }
    virtual int OnReconnecting(int /*attempt*/, uint32_t /*context*/) { return 0; }
};
