/*
 * Builds the outgoing poll packets as byte vectors. Each builder works out the full size first,
 * lets Start create the zeroed packet with its header, then writes its own fields at fixed
 * offsets. Launch and vote append variable data after their fixed part. Bytes that are not written
 * stay zero, and no state is kept between calls.
 */
#include "PollPackets.h"

#include <cstring>

#include "base/ByteOrder.h"

namespace ballot {
namespace {

constexpr size_t kLaunchFixed = 40;
constexpr size_t kVoteFixed = 32;
constexpr size_t kRequestSize = 32;
constexpr size_t kListSize = 40;

// A zeroed packet of that size with its type, length and the id at +8 filled in.
Packet Start(uint32_t type, size_t size, uint32_t id) {
    Packet p(size, 0);
    PutLE32(p.data(), type);
    PutLE32(p.data() + 4, static_cast<uint32_t>(size));
    PutLE32(p.data() + 8, id);
    return p;
}

// The packet does not grow here, so offset + 4 must lie within the size given to Start.
void Put(Packet& p, size_t offset, uint32_t value) {
    PutLE32(p.data() + offset, value);
}

}  // namespace

Packet BuildLaunch(int32_t ownUser, int32_t meeting, const LaunchFields& f) {
    const size_t n = f.participants.size();
    const size_t ls = f.subject.size(), ld = f.description.size(), lo = f.options.size();
    Packet p = Start(kLaunch, kLaunchFixed + 4 * n + ls + ld + lo, static_cast<uint32_t>(ownUser));
    Put(p, 12, static_cast<uint32_t>(n));
    // The three offsets count from the end of the fixed part. One participant, a 5-byte subject, a
    // 10-byte description and 8 bytes of options give 4, 9 and 19, in a packet of 67 bytes.
    Put(p, 16, static_cast<uint32_t>(4 * n));
    Put(p, 20, static_cast<uint32_t>(4 * n + ls));
    Put(p, 24, static_cast<uint32_t>(4 * n + ls + ld));
    p[28] = f.multipleChoice ? 1 : 0;
    Put(p, 32, static_cast<uint32_t>(f.validDays));
    Put(p, 36, static_cast<uint32_t>(meeting));
    size_t at = kLaunchFixed;
    for (int32_t id : f.participants) {
        Put(p, at, static_cast<uint32_t>(id));
        at += 4;
    }
    for (std::string_view text : {f.subject, f.description, f.options}) {
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!text.empty()) std::memcpy(p.data() + at, text.data(), text.size());
        at += text.size();
    }
    return p;
}

Packet BuildVote(int32_t ownUser, uint32_t pollId, std::span<const int32_t> indices) {
    Packet p = Start(kVote, kVoteFixed + 4 * indices.size(), static_cast<uint32_t>(ownUser));
    Put(p, 12, pollId);
    Put(p, 16, static_cast<uint32_t>(indices.size()));
    size_t at = kVoteFixed;
    for (int32_t i : indices) {
        Put(p, at, static_cast<uint32_t>(i));
        at += 4;
    }
    return p;
}

Packet BuildListRequest(int32_t ownUser, int32_t meeting) {
    Packet p = Start(kListRequest, kListSize, static_cast<uint32_t>(ownUser));
    Put(p, 36, static_cast<uint32_t>(meeting));
    return p;
}

// The id at +8 is the creator's here, where the other builders put the own user's.
Packet BuildDelete(int32_t creator, uint32_t pollId) {
    Packet p = Start(kDelete, kRequestSize, static_cast<uint32_t>(creator));
    Put(p, 12, pollId);
    return p;
}

Packet BuildPollRequest(PollPacketType type, int32_t ownUser, uint32_t pollId) {
    Packet p = Start(type, kRequestSize, static_cast<uint32_t>(ownUser));
    Put(p, 12, pollId);
    return p;
}

}  // namespace ballot
