// The poll service's place in the meeting channel: requests in, answers out as meeting data of sub-type
// 14 to the sender or to every member.
#include <ctime>

#include "ConfEngine.h"

namespace confsrv {

void ConfEngine::OnPollData(Session& s, const Meeting& m, const uint8_t* data, size_t length) {
    if (!pollTimeSet_) {
        pollTimeSet_ = true;
        pollEpoch_ = static_cast<int64_t>(std::time(nullptr));
        pollClockStart_ = clock_.NowMs();
    }
    const int64_t now = pollEpoch_ + (clock_.NowMs() - pollClockStart_) / 1000;
    std::string why;
    const auto replies = polls_.OnPacket({s.user, m.id, m.chairman == s.user}, data, length, now, &why);
    if (!why.empty()) Log("user " + std::to_string(s.user) + ": " + why);
    for (const PollService::Reply& r : replies) {
        for (uint32_t member : m.members) {
            const Session* to = FindSession(member);
            if ((r.to == 0 || r.to == member) && to && to->conn != 0)
                SendMeeting(to->conn, MakeMeetingRecord(kMeetingData, s.user, m.id, member, 0, kPollSubType,
                                                        r.packet.data(), r.packet.size()));
        }
    }
}

}  // namespace confsrv
