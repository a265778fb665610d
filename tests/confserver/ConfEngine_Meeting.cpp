// The meeting channel of the test conference server: meetings, membership and meeting data.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "ConfEngine.h"

namespace confsrv {

namespace {

// The meeting password is shown to the chairman only; others learn that there is one.
constexpr char kHiddenPassword[] = "********";
// One zero byte, sent as the payload of answers that carry no content.
const uint8_t kEmptyPayload[1] = {0};

// Searches the plan's list of participant ids, which ends at the first zero or after kPlanMaxIds
// entries. In 7, 9, 0, 12 user 9 is found and user 12 is not. No size is checked here, so the plan
// must reach to the end of the list area.
bool IsParticipant(const Bytes& plan, uint32_t user) {
    for (size_t i = 0; i < wire::kPlanMaxIds; ++i) {
        const uint32_t id = GetU32(&plan[wire::kPlanParticipants + 4 * i]);
        if (id == 0) break;
        if (id == user) return true;
    }
    return false;
}

}  // namespace

// Checks the login and hands the record to the handler for its code, along with the session, whose
// user the handlers go by. The caller must pass at least kMeetingHeader bytes: p is an unsigned
// difference, and a shorter record would wrap it to a huge length.
void ConfEngine::OnMeetingRecord(ConnId conn, Conn& c, const uint8_t* rec, size_t length) {
    const uint32_t code = GetU32(rec + wire::kMeetCode);
    Session* s = FindSession(c.user);
    if (c.user == 0 || !s) {
        Log("connection " + std::to_string(conn) + ": meeting code " + std::to_string(code) +
            " before login ignored");
        return;
    }
    const uint32_t meeting = GetU32(rec + wire::kMeetId);
    const uint8_t* payload = rec + wire::kMeetingHeader;
    const size_t p = length - wire::kMeetingHeader;
    switch (code) {
        case kMeetingData:
        case kMainPlaceData:
            RelayMeetingData(*s, rec, length);
            break;
        case kCreate:
            // CreateMeeting reads at fixed offsets without looking at the length, so a short
            // payload has to be stopped here.
            if (p < wire::kMeetingInfoSize) {
                Drop(conn, c, "meeting record of " + std::to_string(p) + " bytes");
                return;
            }
            CreateMeeting(conn, *s, payload, p);
            break;
        case kEnter:
            EnterMeeting(conn, *s, meeting, payload, p);
            break;
        case kLeave:
            LeaveMeeting(*s, meeting, conn);
            break;
        case kListRequest:
            SendMeetingList(conn, s->user);
            break;
        case kMembersRequest:
            SendMembers(conn, s->user, meeting);
            break;
        case kInfoRequest:
            SendMeetingInfo(conn, s->user, meeting);
            break;
        case kSetMainVideo:
        case kSetAdministrator:
            SetRole(*s, code, rec, length);
            break;
        case kChangePassword:
        case kChangeName:
        case kChangeDescription:
        case kChangeRoles:
            ChangeMeeting(*s, code, meeting, payload, p);
            break;
        case kClose:
            CloseMeeting(conn, *s, meeting);
            break;
        case kKickOut:
            KickOut(*s, meeting, GetU32(rec + wire::kMeetTarget));
            break;
        case kPollWaitingRoom:
            // A poll gets no answer; it is counted, and just for the meeting the user is in.
            if (s->meeting != 0 && s->meeting == meeting) ++s->waitingRoomPolls;
            break;
        case kMediaStartRequest:
        case kMediaStopRequest:
        case kPrivateData:
        case kSpeakRequest:
            RelayToTarget(*s, code, rec, length);
            break;
        default:
            Log("user " + std::to_string(s->user) + ": meeting code " + std::to_string(code) + " ignored");
    }
}

// The creator becomes chairman but not a member: it still has to enter the meeting, though without
// needing the password.
void ConfEngine::CreateMeeting(ConnId conn, Session& s, const uint8_t* payload, size_t) {
    Meeting m;
    // The last of the field's 32 bytes is kept for a closing zero, so a name of 32 characters
    // loses one. Password and description are cut the same way, to 31 and 399.
    m.name = GetText(payload + wire::kInfoName, 32).substr(0, 31);
    if (m.name.empty()) {
        Log("user " + std::to_string(s.user) + ": meeting without a name refused");
        SendMeeting(conn, MakeMeetingRecord(kCreateFailed, s.user, 0, 0, 0, 0, kEmptyPayload, 1));
        return;
    }
    // Taken after the name check, so a refused request uses up no number.
    m.id = nextMeeting_++;
    m.chairman = s.user;  // the creator, whatever the record says
    m.created = static_cast<uint32_t>(std::time(nullptr));
    m.password = GetText(payload + wire::kInfoPassword, 32).substr(0, 31);
    m.description = GetText(payload + wire::kInfoDescription, 400).substr(0, 399);
    // SendMeetingInfo copies kPlanSize bytes out of the plan, so it must have this size from the
    // start and keep it.
    m.plan.assign(payload + wire::kInfoPlan, payload + wire::kInfoPlan + wire::kPlanSize);
    meetings_[m.id] = m;
    Log("user " + std::to_string(s.user) + " created meeting " + std::to_string(m.id));
    // Everybody on line learns of the new meeting; the creator takes it as its answer.
    const Bytes created = MakeMeetingRecord(kCreated, s.user, m.id, 0, 0, 0, kEmptyPayload, 1);
    // A session with conn 0 has no connection at the moment and is passed over.
    for (const auto& [user, other] : sessions_) {
        if (other.conn != 0) SendMeeting(other.conn, created);
    }
}

// Each refusal is logged with its own reason, but the client gets the same kEnterFailed for all of
// them. Success has no separate answer: the kEntered event reaches the new member as well.
void ConfEngine::EnterMeeting(ConnId conn, Session& s, uint32_t meeting, const uint8_t* payload,
                              size_t length) {
    auto refuse = [&](const std::string& why) {
        Log("user " + std::to_string(s.user) + " may not enter meeting " + std::to_string(meeting) + ": " +
            why);
        SendMeeting(conn, MakeMeetingRecord(kEnterFailed, s.user, meeting, 0, 0, 0, kEmptyPayload, 1));
    };
    auto it = meetings_.find(meeting);
    if (it == meetings_.end()) return refuse("no such meeting");
    Meeting& m = it->second;
    if (s.meeting != 0) return refuse("already in meeting " + std::to_string(s.meeting));
    const std::string password = GetText(payload, length);
    // The chairman and the participants named in the plan need no password.
    const bool related = s.user == m.chairman || IsParticipant(m.plan, s.user);
    if (!m.password.empty() && !related && (password.size() > 32 || !SecretEquals(password, m.password))) {
        return refuse("wrong password");
    }
    // Added before the event goes out, since SendMeetingEvent walks m.members and the newcomer
    // must hear it. The test of s.meeting above keeps a user from being listed twice.
    m.members.push_back(s.user);
    s.meeting = m.id;
    Log("user " + std::to_string(s.user) + " entered meeting " + std::to_string(m.id));
    SendMeetingEvent(kEntered, s.user, m);
}

// Takes a user out of its meeting, at its own request or for KickOut and CloseMeeting, which pass
// 0 as answerTo so that a failure stays unanswered. s.meeting and m.members must change together,
// because other methods check the one and send by the other.
void ConfEngine::LeaveMeeting(Session& s, uint32_t meeting, ConnId answerTo) {
    auto it = meetings_.find(meeting);
    if (s.meeting == 0 || s.meeting != meeting || it == meetings_.end()) {
        if (answerTo != 0) {
            SendMeeting(answerTo,
                        MakeMeetingRecord(kLeaveFailed, s.user, meeting, 0, 0, 0, kEmptyPayload, 1));
        }
        return;
    }
    Meeting& m = it->second;
    SendMeetingEvent(kLeft, s.user, m);  // the leaver hears it too
    // Has to follow the event, which goes to the members listed at that moment.
    m.members.erase(std::remove(m.members.begin(), m.members.end(), s.user), m.members.end());
    if (m.mainPlace == s.user) m.mainPlace = 0;
    s.meeting = 0;
    // A screen view request holds between two users of one meeting, so the leaver's open ones,
    // made or received, lapse.
    WithdrawScreenViews(s.user);
    Log("user " + std::to_string(s.user) + " left meeting " + std::to_string(m.id));
}

// Handles the main video, which any member may set, and the administrator, which is up to the
// chairman. The members are told of the change, the sender included.
void ConfEngine::SetRole(Session& s, uint32_t code, const uint8_t* rec, size_t length) {
    const uint32_t meeting = GetU32(rec + wire::kMeetId);
    auto it = meetings_.find(meeting);
    if (s.meeting == 0 || meeting != s.meeting || it == meetings_.end()) {
        Log("user " + std::to_string(s.user) + ": role change outside its meeting ignored");
        return;
    }
    Meeting& m = it->second;
    if (code == kSetAdministrator && s.user != m.chairman) {
        Log("user " + std::to_string(s.user) + " is not the chairman: administrator change ignored");
        return;
    }
    const uint32_t target = GetU32(rec + wire::kMeetTarget);
    const std::string value = GetText(rec + wire::kMeetingHeader, length - wire::kMeetingHeader);
    // The text chooses between setting and clearing: with target 17, the text "0" makes mainPlace
    // 0 and any other text makes it 17.
    if (code == kSetMainVideo) m.mainPlace = value == "0" ? 0 : target;
    const uint32_t answer = code == kSetMainVideo ? kMainVideoSet : kAdministratorSet;
    Bytes payload(value.begin(), value.end());
    payload.push_back(0);
    for (uint32_t member : m.members) {
        const Session* other = FindSession(member);
        if (other && other->conn != 0)
            SendMeeting(other->conn, MakeMeetingRecord(answer, s.user, m.id, target, 0, 0, payload.data(),
                                                       payload.size()));
    }
}

// Changes one property for the chairman, who need not be in the meeting at the time. There is no
// direct answer: the chairman sees the result in the kInfo record that goes to everyone on line,
// and a refused change is only logged.
void ConfEngine::ChangeMeeting(Session& s, uint32_t code, uint32_t meeting, const uint8_t* payload,
                               size_t length) {
    auto it = meetings_.find(meeting);
    if (it == meetings_.end() || it->second.chairman != s.user) {
        Log("user " + std::to_string(s.user) + " is not the chairman of meeting " + std::to_string(meeting) +
            ": change " + std::to_string(code) + " ignored");
        return;
    }
    Meeting& m = it->second;
    switch (code) {
        case kChangeName: {
            // The payload may be longer than the field in the info record, so the text is cut to
            // the limit CreateMeeting uses.
            const std::string name = GetText(payload, length).substr(0, 31);
            if (name.empty()) {
                Log("user " + std::to_string(s.user) + ": empty meeting name refused");
                return;
            }
            m.name = name;
            break;
        }
        case kChangePassword:
            m.password = GetText(payload, length).substr(0, 31);
            break;
        case kChangeDescription:
            m.description = GetText(payload, length).substr(0, 399);
            break;
        default:  // kChangeRoles: the new plan; a short one is zero-filled
            // Zeroed first, so that nothing of the old plan survives behind a short payload. Bytes
            // beyond kPlanSize are ignored.
            m.plan.assign(wire::kPlanSize, 0);
            std::memcpy(m.plan.data(), payload, std::min(length, wire::kPlanSize));
            break;
    }
    Log("user " + std::to_string(s.user) + " changed meeting " + std::to_string(m.id) + " (" +
        std::to_string(code) + ")");
    SendMeetingInfoToAll(m.id);
}

// Builds a record for each receiver instead of one for all, because the password field differs
// between the chairman and the others.
void ConfEngine::SendMeetingInfoToAll(uint32_t meeting) {
    for (const auto& [user, other] : sessions_) {
        if (other.conn != 0) SendMeetingInfo(other.conn, user, meeting);
    }
}

// The members leave, then the meeting is erased, then everyone on line is told. The erase cannot
// come first, as LeaveMeeting looks the meeting up. With three connected members the leaving sends
// 3 + 2 + 1 kLeft events before the round of kClosed.
void ConfEngine::CloseMeeting(ConnId conn, Session& s, uint32_t meeting) {
    auto it = meetings_.find(meeting);
    // The right comes from the account, never from the user field of the record.
    const bool administrator = (s.rights & wire::kRightAdministrator) != 0;
    if (it == meetings_.end() || (it->second.chairman != s.user && !administrator)) {
        Log("user " + std::to_string(s.user) + " may not close meeting " + std::to_string(meeting));
        SendMeeting(conn, MakeMeetingRecord(kCloseFailed, s.user, meeting, 0, 0, 0, kEmptyPayload, 1));
        return;
    }
    // A copy, because LeaveMeeting erases from the meeting's own list while this loop runs.
    const std::vector<uint32_t> members = it->second.members;
    for (uint32_t member : members) {
        if (Session* m = FindSession(member)) LeaveMeeting(*m, meeting, 0);
    }
    meetings_.erase(meeting);
    // With 0 here EnterLobby does nothing, so later users are not sent to a meeting that is gone.
    if (meeting == lobbyId_) lobbyId_ = 0;
    Log("user " + std::to_string(s.user) + " closed meeting " + std::to_string(meeting));
    const Bytes closed = MakeMeetingRecord(kClosed, s.user, meeting, 0, 0, 0, kEmptyPayload, 1);
    for (const auto& [user, other] : sessions_) {
        if (other.conn != 0) SendMeeting(other.conn, closed);
    }
}

// The chairman can take out another user who is in this very meeting. Those in it, the target
// among them, see an ordinary kLeft.
void ConfEngine::KickOut(Session& s, uint32_t meeting, uint32_t target) {
    auto it = meetings_.find(meeting);
    Session* t = FindSession(target);
    if (it == meetings_.end() || it->second.chairman != s.user || target == s.user || !t ||
        t->meeting != meeting) {
        Log("user " + std::to_string(s.user) + " may not take user " + std::to_string(target) +
            " out of meeting " + std::to_string(meeting));
        return;
    }
    Log("user " + std::to_string(s.user) + " takes user " + std::to_string(target) + " out of meeting " +
        std::to_string(meeting));
    LeaveMeeting(*t, meeting, 0);
}

// Passes a record on to one user, provided both are in the meeting it names and the target has a
// connection. The sender field is overwritten with the session's user; the payload stays as it
// came.
void ConfEngine::RelayToTarget(Session& s, uint32_t code, const uint8_t* rec, size_t length) {
    const uint32_t meeting = GetU32(rec + wire::kMeetId);
    const Session* target = FindSession(GetU32(rec + wire::kMeetTarget));
    if (s.meeting == 0 || meeting != s.meeting || !target || target->meeting != meeting ||
        target->conn == 0) {
        Log("user " + std::to_string(s.user) + ": code " + std::to_string(code) +
            " to nobody in its meeting");
        return;
    }
    Bytes out(rec, rec + length);
    PutU32(&out[wire::kMeetUser], s.user);
    // The receiver gets a media request as the matching order; private data and speak requests
    // keep their code.
    if (code == kMediaStartRequest) PutU32(&out[wire::kMeetCode], kMediaStartOrder);
    if (code == kMediaStopRequest) PutU32(&out[wire::kMeetCode], kMediaStopOrder);
    SendMeeting(target->conn, out);
}

void ConfEngine::SendMeetingList(ConnId conn, uint32_t requester) {
    std::vector<uint32_t> ids;
    for (const auto& [id, m] : meetings_) ids.push_back(id);
    for (const Bytes& page : MakeIdPages(ids)) {
        SendMeeting(conn, MakeMeetingRecord(kList, requester, 0, 0, 0, 0, page.data(), page.size()));
    }
}

void ConfEngine::SendMeetingInfo(ConnId conn, uint32_t requester, uint32_t meeting) {
    auto it = meetings_.find(meeting);
    if (it == meetings_.end()) {
        Log("user " + std::to_string(requester) + " asked for unknown meeting " + std::to_string(meeting));
        return;
    }
    const Meeting& m = it->second;
    // Zero-filled, so that a meeting without a password sends an empty password field.
    Bytes info(wire::kMeetingInfoSize, 0);
    PutU32(&info[wire::kInfoId], m.id);
    PutU32(&info[wire::kInfoChairman], m.chairman);
    PutU32(&info[wire::kInfoCreated], m.created);
    PutU32(&info[wire::kInfoCount], static_cast<uint32_t>(m.members.size()));
    PutU32(&info[wire::kInfoMainPlace], m.mainPlace);
    PutText(&info[wire::kInfoName], 32, m.name);
    if (!m.password.empty()) {
        PutText(&info[wire::kInfoPassword], 32, requester == m.chairman ? m.password : kHiddenPassword);
    }
    PutText(&info[wire::kInfoDescription], 400, m.description);
    std::memcpy(&info[wire::kInfoPlan], m.plan.data(), wire::kPlanSize);
    SendMeeting(conn, MakeMeetingRecord(kInfo, requester, m.id, 0, 0, 0, info.data(), info.size()));
}

void ConfEngine::SendMembers(ConnId conn, uint32_t requester, uint32_t meeting) {
    auto it = meetings_.find(meeting);
    const std::vector<uint32_t> none;
    // The pages of one answer share a serial and the next answer gets a new one, so a page can be
    // matched to its answer. An unknown meeting is treated like one without members.
    const uint32_t serial = ++serial_;
    for (const Bytes& page : MakeIdPages(it == meetings_.end() ? none : it->second.members)) {
        SendMeeting(conn,
                    MakeMeetingRecord(kMembers, requester, meeting, 0, serial, 0, page.data(), page.size()));
    }
}

void ConfEngine::RelayMeetingData(Session& s, const uint8_t* rec, size_t length) {
    const uint32_t meeting = GetU32(rec + wire::kMeetId);
    auto it = meetings_.find(meeting);
    if (s.meeting == 0 || meeting != s.meeting || it == meetings_.end()) {
        Log("user " + std::to_string(s.user) + ": meeting data for meeting " + std::to_string(meeting) +
            " it is not in dropped");
        return;
    }
    // With the poll service on, poll packets go to it instead of the members, and its replies come
    // out of OnPollData. With it off they are relayed like other data.
    if (options_.pollService && length >= wire::kMeetingHeader &&
        GetU32(rec + wire::kMeetSubType) == kPollSubType) {
        OnPollData(s, it->second, rec + wire::kMeetingHeader, length - wire::kMeetingHeader);
        return;
    }
    // Every member gets it, the sender included; the sender field is the one the server knows.
    Bytes out(rec, rec + length);
    PutU32(&out[wire::kMeetUser], s.user);
    for (uint32_t member : it->second.members) {
        const Session* m = FindSession(member);
        if (m && m->conn != 0) SendMeeting(m->conn, out);
    }
}

void ConfEngine::SendMeeting(ConnId conn, const Bytes& rec) {
    out_.SendFrame(conn, MakeFrame(wire::kChannelMeeting, rec));
}

// Sets up the lobby as an entry in meetings_ like the others, with no password and a zeroed plan.
// Until lobbyId_ is set here, EnterLobby has no effect.
void ConfEngine::OpenLobby() {
    Meeting m;
    m.id = nextMeeting_++;
    m.created = static_cast<uint32_t>(std::time(nullptr));
    m.name = options_.lobby.substr(0, 31);
    m.plan.assign(wire::kPlanSize, 0);
    meetings_[m.id] = m;
    lobbyId_ = m.id;
}

// Puts a user into the lobby without a password check. One who is already in a meeting stays
// there, as a session holds one meeting at most.
void ConfEngine::EnterLobby(Session& s) {
    auto it = meetings_.find(lobbyId_);
    if (lobbyId_ == 0 || it == meetings_.end() || s.meeting != 0) return;
    it->second.members.push_back(s.user);
    s.meeting = lobbyId_;
    Log("user " + std::to_string(s.user) + " entered the lobby, meeting " + std::to_string(lobbyId_));
    SendMeetingEvent(kEntered, s.user, it->second);
}

// Goes to the members listed at the time of the call. When user 5 enters beside user 3, user 3
// gets user 5 with target 3, and user 5 gets user 5 with target 5: equal numbers mean oneself.
void ConfEngine::SendMeetingEvent(uint32_t code, uint32_t user, const Meeting& m) {
    // The target field names the receiver, so that a client knows its own entry or leave.
    for (uint32_t member : m.members) {
        const Session* other = FindSession(member);
        if (other && other->conn != 0) {
            SendMeeting(other->conn, MakeMeetingRecord(code, user, m.id, member, 0, 0, kEmptyPayload, 1));
        }
    }
}

}  // namespace confsrv
