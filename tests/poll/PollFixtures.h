#pragma once
// Poll packets as the server sends them, written field by field from the wire tables, and a capture of
// what the client hands its send callback.
#include <cstdint>
#include <string>
#include <vector>

#include "Ballotix.h"

namespace polltest {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t Get32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
// Sets the length field to the size.
inline Bytes& Seal(Bytes& b) {
    Put32(b, 4, static_cast<uint32_t>(b.size()));
    return b;
}

// A 32-byte server packet of a type with its ids at +8 and +12.
inline Bytes Notice(uint32_t type, uint32_t at8, uint32_t at12) {
    Bytes b(32, 0);
    Put32(b, 0, type);
    Put32(b, 8, at8);
    Put32(b, 12, at12);
    return Seal(b);
}

inline Bytes PollList(const std::vector<uint32_t>& ids) {
    Bytes b(32, 0);
    Put32(b, 0, 3);
    Put32(b, 16, static_cast<uint32_t>(ids.size()));
    for (uint32_t id : ids) Put32(b, b.size(), id);
    return Seal(b);
}

struct Details {
    uint32_t pollId = 1;
    int32_t choiceType = 0;
    int64_t start = 0, end = 0;
    int32_t creator = 0;
    int32_t optionCount = 0;
    uint8_t finished = 0;
    int32_t votingStatus = 0;
    int32_t meeting = 0;
    std::string description, subject, options;
};

// PollDetails with its text area laid out description, subject, options.
inline Bytes PollDetails(const Details& d) {
    Bytes b(88, 0);
    Put32(b, 0, 5);
    Put32(b, 8, d.pollId);
    const uint32_t ld = static_cast<uint32_t>(d.description.size()),
                   ls = static_cast<uint32_t>(d.subject.size());
    Put32(b, 16, ld);
    Put32(b, 20, 0);
    Put32(b, 24, ld + ls);
    Put32(b, 28, ld + ls + static_cast<uint32_t>(d.options.size()));
    Put32(b, 32, static_cast<uint32_t>(d.choiceType));
    Put32(b, 40, static_cast<uint32_t>(d.start));
    Put32(b, 44, static_cast<uint32_t>(d.start >> 32));
    Put32(b, 48, static_cast<uint32_t>(d.end));
    Put32(b, 52, static_cast<uint32_t>(d.end >> 32));
    Put32(b, 56, static_cast<uint32_t>(d.creator));
    Put32(b, 72, static_cast<uint32_t>(d.optionCount));
    b[76] = d.finished;
    Put32(b, 80, static_cast<uint32_t>(d.votingStatus));
    Put32(b, 84, static_cast<uint32_t>(d.meeting));
    for (const std::string* t : {&d.description, &d.subject, &d.options})
        b.insert(b.end(), t->begin(), t->end());
    return Seal(b);
}

inline Bytes PollResults(uint32_t pollId, const std::vector<uint32_t>& votes, int32_t status = 0,
                         uint8_t finished = 0, int32_t extra = 0) {
    Bytes b(32, 0);
    Put32(b, 0, 6);
    Put32(b, 12, pollId);
    Put32(b, 16, static_cast<uint32_t>(votes.size()));
    Put32(b, 20, static_cast<uint32_t>(extra));
    Put32(b, 24, static_cast<uint32_t>(status));
    b[28] = finished;
    for (uint32_t v : votes) Put32(b, b.size(), v);
    return Seal(b);
}

// Every packet handed to the send callback, in order (one capture per process).
inline std::vector<Bytes>& Sent() {
    static std::vector<Bytes> sent;
    return sent;
}
inline int CaptureSend(void* data, int len, int) {
    const auto* p = static_cast<const uint8_t*>(data);
    Sent().emplace_back(p, p + len);
    return 0;
}

}  // namespace polltest
