// The meeting core's media: captured media sent out (CAVDest), received participant and main-place audio
// handed to the jitter buffers, and the stop requests to senders without a window.
#include <cstring>

#include "CoreMessages.h"
#include "MeetingCore.h"
#include "MeetingGlobals.h"
#include "UdpMedia.h"

namespace {

constexpr size_t kPrefixedBuffer = 2004;
// Leaves room for the header, so header and payload together never exceed kPrefixedBuffer bytes.
constexpr size_t kMaxPrefixedPacket = kPrefixedBuffer - UdpMediaHeader::kSize;

}  // namespace

// Builds header plus payload in out, with user as the sender. An over-long payload is refused
// before out is touched. The bound also keeps the 16-bit length field exact, while the meeting id
// is cut to its low 16 bits.
bool CMeetingCore::Prefix(uint32_t user, const uint8_t* data, uint32_t length,
                          std::vector<uint8_t>& out) const {
    if (length > kMaxPrefixedPacket) return false;
    out.resize(UdpMediaHeader::kSize + length);
    UdpMediaHeader{kUdpMeetingData, static_cast<uint16_t>(state_.GetMeetingId()), user,
                   static_cast<uint16_t>(length)}
        .Write(out.data());
    if (length) std::memcpy(out.data() + UdpMediaHeader::kSize, data, length);
    return true;
}

void CMeetingCore::ReceiveParticipantAudio(uint32_t sender, const uint8_t* data, uint32_t length,
                                           bool prefixed) {
    std::vector<uint8_t> packet;
    if (!prefixed) {
        if (!Prefix(sender, data, length, packet)) return;
        data = packet.data();
        length = static_cast<uint32_t>(packet.size());
    }
    {
        // Lookup and delivery share one hold of the window lock, so the window pointer is not used
        // after release. The stop request below runs without the lock.
        plat::LockGuard hold(state_.WindowLock());
        if (CSmallVideo* window = state_.FindUserWindow(sender)) {
            window->OnAudioPacket(data, length);
            return;
        }
    }
    // The counter is shared by all senders: the request goes to whichever sender's packet brings
    // it to a multiple of kNoWindowStopEvery.
    if (++noWindowAudio_ % kNoWindowStopEvery == 0)
        RequestMediaStop(state_.GetMeetingId(), state_.GetOwnUserId(), sender, kMediaAudio);
}

// Packets are dropped while there is no main-place audio. Otherwise Push gets a prefixed packet as
// it came and any other with a header put in front.
void CMeetingCore::ReceiveMainAudio(uint32_t sender, const uint8_t* data, uint32_t length, bool prefixed) {
    if (!mainAudio_) return;
    if (prefixed) {
        mainAudio_->Push(data, length);
        return;
    }
    std::vector<uint8_t> packet;
    if (Prefix(sender, data, length, packet))
        mainAudio_->Push(packet.data(), static_cast<uint32_t>(packet.size()));
}
