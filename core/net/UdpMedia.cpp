/*
 * Turns media into datagrams with a 10-byte header, and received datagrams back into sink calls.
 * SetServer has to come before sending, as both send methods read the stored address. Sends run on
 * the caller's thread, while OnUdpData can run on the socket's delivery thread from the
 * subscription in the constructor until the destructor has unsubscribed.
 */
#include "net/UdpMedia.h"

#include <cstring>

#include "base/ByteOrder.h"
#include "net/Socket.h"

void UdpMediaHeader::Write(uint8_t* out) const {
    PutLE16(out, type);
    PutLE16(out + 2, meeting);
    PutLE32(out + 4, user);
    PutLE16(out + 8, length);
}

bool UdpMediaHeader::Read(const uint8_t* datagram, size_t length, UdpMediaHeader* header) {
    if (length < kSize) return false;
    header->type = GetLE16(datagram);
    header->meeting = GetLE16(datagram + 2);
    header->user = GetLE32(datagram + 4);
    header->length = GetLE16(datagram + 8);
    // The subtraction cannot wrap after the check above. A 30-byte datagram may claim up to 20
    // payload bytes; claiming fewer is accepted.
    return header->length <= length - kSize;
}

UdpMediaChannel::UdpMediaChannel(CUDPSocket& socket, UdpMediaSink& sink) : socket_(socket), sink_(sink) {
    subscription_ =
        socket_.Subscribe([this](const uint8_t* data, int length, uint32_t address, uint16_t port) {
            return OnUdpData(data, length, address, port);
        });
}

UdpMediaChannel::~UdpMediaChannel() {
    socket_.Unsubscribe(subscription_);
}

void UdpMediaChannel::SetServer(uint32_t addressNet, uint16_t udpPort) {
    serverAddress_ = addressNet;
    serverPort_ = udpPort;
}

int UdpMediaChannel::SendUdpMedia(uint32_t user, uint32_t meeting, uint16_t length, const void* data) {
    if (length > kMaxPayload) return -1;
    uint8_t datagram[CUDPSocket::kMaxDatagram];
    // Only the low half of the meeting id travels: 0x12345 is sent as 0x2345.
    UdpMediaHeader{kUdpMeetingData, static_cast<uint16_t>(meeting), user, length}.Write(datagram);
    std::memcpy(datagram + UdpMediaHeader::kSize, data, length);
    const int total = UdpMediaHeader::kSize + length;
    int sent = socket_.SendTo(datagram, total, serverAddress_, plat::net::HostToNet16(serverPort_));
    sink_.OnUdpSent(static_cast<uint32_t>(total));
    return sent;
}

int UdpMediaChannel::SendUdpHello(uint32_t user) {
    uint8_t hello[UdpMediaHeader::kSize];
    UdpMediaHeader{kUdpHello, 0, user, 0}.Write(hello);
    int delivered = 0;
    for (int i = 0; i < kHelloRepeat; ++i) {
        // Counts the sends the socket accepted, not arrivals, so the result lies between 0 and 3.
        if (socket_.SendTo(hello, sizeof hello, serverAddress_, plat::net::HostToNet16(serverPort_)) > 0)
            ++delivered;
    }
    return delivered;
}

// Bytes are metered before the header is checked, so malformed datagrams count as well. Returning
// 0 lets older subscribers see the datagram too.
int UdpMediaChannel::OnUdpData(const uint8_t* datagram, int length, uint32_t, uint16_t) {
    if (length < 0) return 0;
    sink_.OnUdpReceived(static_cast<uint32_t>(length));
    UdpMediaHeader h;
    if (!UdpMediaHeader::Read(datagram, static_cast<size_t>(length), &h)) return 0;
    if (h.type == kUdpMeetingData)
        sink_.OnMeetingData(h.user, h.meeting, kUdpMeetingData, datagram, static_cast<uint32_t>(length));
    else if (h.type == kUdpMainPlaceData)
        sink_.OnMainPlaceData(h.user, h.meeting, kUdpMainPlaceData, datagram, static_cast<uint32_t>(length));
    return 0;
}
