// Media datagrams of the test conference server: the hello that registers a user's address and the
// relay of media to the other members of the sender's meeting.
#include "ConfEngine.h"

namespace confsrv {

// Checks the size before a handler reads the data. The upper limit matters too: for an oversized
// datagram ReadUdp passes the real length with a buffer that holds just its start.
void ConfEngine::OnDatagram(const UdpAddress& from, const uint8_t* data, size_t length) {
    if (length < wire::kUdpHeader || length > wire::kMaxDatagram) {
        Log("datagram of " + std::to_string(length) + " bytes dropped");
        return;
    }
    const uint16_t type = GetU16(data + wire::kUdpType);
    const uint16_t declared = GetU16(data + wire::kUdpLength);
    // The length field counts the payload alone, so header and payload together must give the
    // datagram's size.
    if (wire::kUdpHeader + declared != length) {
        Log("datagram declaring " + std::to_string(declared) + " payload bytes in " + std::to_string(length) +
            " dropped");
        return;
    }
    switch (type) {
        case wire::kUdpHello:
            OnUdpHello(from, GetU32(data + wire::kUdpUser));
            break;
        case wire::kUdpData:
        case wire::kUdpMainPlace:
            RelayDatagram(from, data, length);
            break;
        default:
            Log("datagram of type " + std::to_string(type) + " dropped");
    }
}

void ConfEngine::OnUdpHello(const UdpAddress& from, uint32_t user) {
    Session* s = FindSession(user);
    if (!s || s->conn == 0) {
        Log("media hello for user " + std::to_string(user) + " who is not connected dropped");
        return;
    }
    // Only the host the user's own connection comes from may claim the user's media address.
    auto c = conns_.find(s->conn);
    if (c == conns_.end() || c->second.peerIp != from.ip) {
        Log("media hello for user " + std::to_string(user) + " from a foreign host dropped");
        return;
    }
    // An address belongs to one user at a time, or a datagram's sender could not be told from it.
    // The previous holder has to say hello again.
    for (auto& [id, other] : sessions_) {
        if (id != user && other.udpKnown && other.udp == from) other.udpKnown = false;
    }
    if (!s->udpKnown || !(s->udp == from)) {
        Log("user " + std::to_string(user) + " registered its media address");
    }
    s->udp = from;
    s->udpKnown = true;
}

// Finds the sender by its address and writes that user into the copy, whatever the datagram says.
// Unlike meeting data, media does not go back to the sender.
void ConfEngine::RelayDatagram(const UdpAddress& from, const uint8_t* data, size_t length) {
    const uint32_t sender = UserOfAddress(from);
    Session* s = FindSession(sender);
    if (!s) {
        Log("media datagram from an unregistered address dropped");
        return;
    }
    auto it = meetings_.find(s->meeting);
    // The datagram has room for the low 16 bits of the meeting number: in meeting 65537 it must
    // carry 1.
    if (s->meeting == 0 || it == meetings_.end() ||
        GetU16(data + wire::kUdpMeeting) != static_cast<uint16_t>(s->meeting & 0xFFFF)) {
        Log("media datagram of user " + std::to_string(sender) + " outside its meeting dropped");
        return;
    }
    Bytes out(data, data + length);
    PutU32(&out[wire::kUdpUser], sender);
    for (uint32_t member : it->second.members) {
        if (member == sender) continue;
        const Session* m = FindSession(member);
        if (m && m->udpKnown) out_.SendDatagram(m->udp, out);
    }
}

}  // namespace confsrv
