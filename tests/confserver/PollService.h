#pragma once
// The test conference server's poll service for meeting data of sub-type 14: it keeps the polls of each
// meeting, counts votes (one ballot per user, members of the poll's meeting only, before the end) and
// answers with the poll packets. Written from the wire tables, apart from the client's own codecs.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace confsrv {

// Meeting data of this sub-type goes to the poll service instead of to the members.
inline constexpr uint32_t kPollSubType = 14;

class PollService {
public:
    struct Sender {
        uint32_t user;
        uint32_t meeting;  // the meeting the sender is in
        bool chairman;     // of that meeting
    };
    struct Reply {
        uint32_t to;  // 0: every member of the sender's meeting
        std::vector<uint8_t> packet;
    };

    // One packet from a member; now in seconds since 1970. Malformed packets are dropped (log says why).
    std::vector<Reply> OnPacket(const Sender& from, const uint8_t* data, size_t length, int64_t now,
                                std::string* log);
    size_t PollCount() const { return polls_.size(); }

private:
    struct Poll {
        uint32_t meeting = 0;
        uint32_t creator = 0;
        bool multiple = false;
        int64_t start = 0, end = 0;
        std::string subject, description;
        std::vector<std::string> options;
        std::vector<uint32_t> votes;
        std::set<uint32_t> voters;
    };

    std::vector<uint8_t> Details(uint32_t id, const Poll& p, uint32_t user, int64_t now) const;
    std::vector<uint8_t> Results(uint32_t id, const Poll& p, uint32_t user, int64_t now) const;

    std::map<uint32_t, Poll> polls_;
    uint32_t nextId_ = 1;
};

}  // namespace confsrv
