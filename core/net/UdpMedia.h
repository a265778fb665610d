#pragma once
// Media datagrams of the meeting: the 10-byte UdpMediaHeader, and UdpMediaChannel, the protocol layer's
// media path over a CUDPSocket (sending media and the hello that opens the server's return path, and
// turning received datagrams into meeting data for a UdpMediaSink).
#include <cstddef>
#include <cstdint>

#include "net/UDPSocket.h"

inline constexpr uint16_t kUdpMeetingData = 100;
inline constexpr uint16_t kUdpMainPlaceData = 101;
inline constexpr uint16_t kUdpHello = 102;

// Little-endian on the wire: u16 type, u16 low half of the meeting id, u32 sender's user id, u16 payload
// length; the payload follows.
struct UdpMediaHeader {
    static constexpr size_t kSize = 10;
    uint16_t type = 0;
    uint16_t meeting = 0;
    uint32_t user = 0;
    uint16_t length = 0;

    void Write(uint8_t* out) const;
    // False when the datagram is shorter than the header or its payload length does not fit the datagram.
    static bool Read(const uint8_t* datagram, size_t length, UdpMediaHeader* header);
};

// Receives the meeting data that arrives by UDP (on the socket's delivery thread). data is the whole
// datagram, header included; subType (100 or 101) says so.
class UdpMediaSink {
public:
    virtual ~UdpMediaSink() = default;
    virtual int OnMeetingData(uint32_t user, uint32_t meeting, uint32_t subType, const uint8_t* data,
                              uint32_t length) = 0;
    virtual int OnMainPlaceData(uint32_t user, uint32_t meeting, uint32_t subType, const uint8_t* data,
                                uint32_t length) = 0;
    // Traffic for the meters: media bytes sent (header included) and datagram bytes received.
    virtual void OnUdpSent(uint32_t /*bytes*/) {}
    virtual void OnUdpReceived(uint32_t /*bytes*/) {}
};

class UdpMediaChannel {
public:
    static constexpr int kHelloRepeat = 3;
    static constexpr uint16_t kMaxPayload = CUDPSocket::kMaxDatagram - UdpMediaHeader::kSize;

    // Subscribes OnUdpData to the socket's datagrams for the life of this object.
    UdpMediaChannel(CUDPSocket& socket, UdpMediaSink& sink);
    ~UdpMediaChannel();
    UdpMediaChannel(const UdpMediaChannel&) = delete;
    UdpMediaChannel& operator=(const UdpMediaChannel&) = delete;

    // The server's address (network order) and UDP port (host order).
    void SetServer(uint32_t addressNet, uint16_t udpPort);

    // One meeting-data datagram (type 100) of length payload bytes; the bytes sent or -1.
    int SendUdpMedia(uint32_t user, uint32_t meeting, uint16_t length, const void* data);
    // The 10-byte hello (type 102), sent kHelloRepeat times; the number that left.
    int SendUdpHello(uint32_t user);
    // The subscriber: hands types 100 and 101 to the sink and drops everything else. Always 0.
    int OnUdpData(const uint8_t* datagram, int length, uint32_t addressNet, uint16_t portNet);

private:
    CUDPSocket& socket_;
    UdpMediaSink& sink_;
    int subscription_;
    std::atomic<uint32_t> serverAddress_{0};
    std::atomic<uint16_t> serverPort_{0};  // host order
};
