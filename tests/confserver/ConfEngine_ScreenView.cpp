#include "ConfEngine.h"

namespace confsrv {

// A request goes to a user in the requester's meeting; only that user answers it, once. The start goes to
// both sides, so that the sharer's program serves the viewer it agreed to and the viewer's starts its
// viewer; a refusal goes to the requester.
void ConfEngine::OnScreenViewRecord(Session& s, uint32_t code, uint32_t other) {
    const std::string who = "user " + std::to_string(s.user);
    switch (code) {
        case kRemoteControlOn:
        case kRemoteControlOff:
            s.remoteControl = code == kRemoteControlOn;
            Log(who + " switched remote control " + (s.remoteControl ? "on" : "off"));
            return;
        case kScreenViewRequest: {
            const Session* sharer = FindSession(other);
            if (other == s.user || !sharer || sharer->conn == 0 || s.meeting == 0 ||
                sharer->meeting != s.meeting) {
                Log(who + " asked to watch user " + std::to_string(other) +
                    ", who is not in its meeting: dropped");
                return;
            }
            screenViews_.insert({s.user, other});
            Log(who + " asks to watch user " + std::to_string(other));
            SendLogin(sharer->conn, MakeLoginRecord(kScreenViewRequest, s.user, other));
            return;
        }
        case kScreenViewAccept:
        case kScreenViewRefuse: {
            // other is the requester, s the user it asked.
            if (screenViews_.erase({other, s.user}) == 0) {
                Log(who + " answered a request of user " + std::to_string(other) +
                    " that is not open: dropped");
                return;
            }
            const Session* viewer = FindSession(other);
            if (!viewer || viewer->conn == 0) return;
            if (code == kScreenViewRefuse) {
                Log(who + " refused to be watched by user " + std::to_string(other));
                SendLogin(viewer->conn, MakeLoginRecord(kScreenViewRefuse, s.user, other));
                return;
            }
            Log(who + " lets user " + std::to_string(other) + " watch");
            const Bytes start = MakeLoginRecord(kScreenViewStart, s.user, other);
            SendLogin(s.conn, start);
            SendLogin(viewer->conn, start);
            return;
        }
        default:
            return;
    }
}

void ConfEngine::WithdrawScreenViews(uint32_t user) {
    std::erase_if(screenViews_, [user](const auto& v) { return v.first == user || v.second == user; });
}

bool ConfEngine::RemoteControlOn(uint32_t user) const {
    auto it = sessions_.find(user);
    return it != sessions_.end() && it->second.remoteControl;
}

}  // namespace confsrv
