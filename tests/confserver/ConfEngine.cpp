/*
 * Cuts the byte stream of each connection into frames and runs the login side of the protocol on
 * them. OnBytes extracts the frames, Dispatch picks the channel, and a login record is then
 * handled according to whether its connection already has a user. Connections and sessions live in
 * separate maps that refer to each other by id, so a session can outlive its connection until
 * Resume attaches a new one or Tick ends it. Login, Resume, OnClosed and EndSession have to keep
 * the two sides in step.
 */
#include "ConfEngine.h"

#include <cstring>

namespace confsrv {

namespace {

constexpr uint32_t kVersionMask = 0x0FFFFFFF;  // the edition bits 28 and 29 are not part of the number

}  // namespace

// Of several accounts with the same id the last one stays. The output and the clock are held by
// reference and must outlive the engine.
ConfEngine::ConfEngine(std::vector<UserAccount> accounts, EngineOptions options, EngineOutput& out,
                       plat::Clock& clock)
    : options_(options), out_(out), clock_(clock), nextGuest_(options.guestBase) {
    for (auto& a : accounts) accounts_[a.id] = std::move(a);
    if (!options_.lobby.empty()) OpenLobby();
}

void ConfEngine::OnAccepted(ConnId conn, uint32_t peerIp) {
    conns_[conn].peerIp = peerIp;
}

// Input is buffered because one call may bring part of a frame or several frames. The length word
// n counts everything after itself: channel, payload length and payload. A payload of 100 bytes
// thus gives n = 108 and takes up 112 bytes of input.
void ConfEngine::OnBytes(ConnId conn, const uint8_t* data, size_t length) {
    auto it = conns_.find(conn);
    if (it == conns_.end() || it->second.closing) return;
    Conn& c = it->second;
    c.input.insert(c.input.end(), data, data + length);
    size_t pos = 0;
    while (!c.closing && c.input.size() - pos >= 4) {
        const uint32_t n = GetU32(&c.input[pos]);
        // Tested before the rest of the frame has arrived, so that a huge length cannot keep the
        // buffer growing. The lower bound also keeps n - 8 below from wrapping.
        if (n < 8 || n > wire::kMaxFrame) {
            Drop(conn, c, "bad frame length " + std::to_string(n));
            break;
        }
        if (c.input.size() - pos < 4 + size_t{n}) break;
        const uint8_t* frame = &c.input[pos + 4];
        const uint32_t channel = GetU32(frame);
        const uint32_t payloadLength = GetU32(frame + 4);
        if (payloadLength != n - 8) {
            Drop(conn, c,
                 "payload length " + std::to_string(payloadLength) + " in a frame of " + std::to_string(n));
            break;
        }
        out_.FrameIn(conn, channel, frame + 8, payloadLength);
        Dispatch(conn, c, channel, frame + 8, payloadLength);
        pos += 4 + size_t{n};
    }
    if (c.closing) {
        c.input.clear();
    } else {
        c.input.erase(c.input.begin(), c.input.begin() + static_cast<std::ptrdiff_t>(pos));
    }
}

void ConfEngine::OnClosed(ConnId conn) {
    auto it = conns_.find(conn);
    if (it == conns_.end()) return;
    // After a resume the session already points to the new connection, so the late close of the
    // old one must not detach it.
    if (Session* s = FindSession(it->second.user); s && s->conn == conn) {
        s->conn = 0;
        s->detachedAt = clock_.NowMs();
        Log("user " + std::to_string(s->user) + " lost its connection; waiting for a resume");
    }
    conns_.erase(it);
}

void ConfEngine::Tick() {
    const uint32_t now = clock_.NowMs();
    std::vector<uint32_t> expired;
    for (const auto& [user, s] : sessions_) {
        // The unsigned difference stays right when the millisecond counter wraps: detached at
        // 0xFFFFFF00 and now 0x100 gives 512 ms. The ids are collected first because EndSession
        // erases from the map walked here.
        if (s.conn == 0 && now - s.detachedAt >= options_.resumeGraceMs) expired.push_back(user);
    }
    for (uint32_t user : expired) {
        Log("user " + std::to_string(user) + " did not resume; session ended");
        EndSession(user);
    }
}

uint32_t ConfEngine::UserOfConn(ConnId conn) const {
    auto it = conns_.find(conn);
    return it == conns_.end() ? 0 : it->second.user;
}

ConnId ConfEngine::ConnOfUser(uint32_t user) const {
    auto it = sessions_.find(user);
    return it == sessions_.end() ? 0 : it->second.conn;
}

uint32_t ConfEngine::UserOfAddress(const UdpAddress& from) const {
    for (const auto& [user, s] : sessions_) {
        if (s.udpKnown && s.udp == from) return user;
    }
    return 0;
}

bool ConfEngine::HasDetachedSessions() const {
    for (const auto& [user, s] : sessions_) {
        if (s.conn == 0) return true;
    }
    return false;
}

// Only marks the connection and asks for its close. The entry stays until OnClosed, so a caller's
// reference to c remains valid, and a logged-in user's session then waits for a resume as after a
// broken connection.
void ConfEngine::Drop(ConnId conn, Conn& c, const std::string& reason) {
    c.closing = true;
    Log("dropping connection " + std::to_string(conn) + ": " + reason);
    out_.Close(conn, reason);
}

void ConfEngine::Dispatch(ConnId conn, Conn& c, uint32_t channel, const uint8_t* payload, size_t length) {
    if (channel == wire::kChannelLogin) {
        // The size alone tells a hello from a login record. The handlers read at fixed offsets and
        // rely on this test for the length.
        if (length == wire::kHelloSize) {
            OnHello(conn, c, payload);
        } else if (length == wire::kLoginSize) {
            OnLoginRecord(conn, c, payload);
        } else {
            Drop(conn, c, "login record of " + std::to_string(length) + " bytes");
        }
    } else if (channel == wire::kChannelMeeting) {
        if (length < wire::kMeetingHeader) {
            Drop(conn, c, "meeting record of " + std::to_string(length) + " bytes");
            return;
        }
        const uint32_t p = GetU32(payload + wire::kMeetLength);
        if (p != length - wire::kMeetingHeader) {
            Drop(conn, c,
                 "meeting payload length " + std::to_string(p) + " in a record of " + std::to_string(length));
            return;
        }
        OnMeetingRecord(conn, c, payload, length);
    } else {
        Drop(conn, c, "unknown channel " + std::to_string(channel));
    }
}

void ConfEngine::OnHello(ConnId conn, Conn& c, const uint8_t* rec) {
    const uint32_t kind = GetU32(rec), a = GetU32(rec + 4), b = GetU32(rec + 8);
    if (kind != 0 || a != 100 || b != 200) {
        Drop(conn, c,
             "hello " + std::to_string(kind) + "," + std::to_string(a) + "," + std::to_string(b) +
                 " is not a meeting connection's");
        return;
    }
    // Login and LoginByName refuse a connection without this mark; Resume sets it itself.
    c.hello = true;
    Log("connection " + std::to_string(conn) + ": hello");
}

void ConfEngine::OnLoginRecord(ConnId conn, Conn& c, const uint8_t* rec) {
    const uint32_t code = GetU32(rec + wire::kLoginCode);
    const uint32_t user = GetU32(rec + wire::kLoginUser);
    const uint32_t arg = GetU32(rec + wire::kLoginArg);
    const std::string password = GetText(rec + wire::kLoginPassword, wire::kLoginPasswordSize);
    // Without a user, only the login codes and the resume are acted on. Once a user is set, those
    // same codes reach the default case below and are ignored until EndSession clears the user.
    if (c.user == 0) {
        switch (code) {
            case kLoginById:
                Login(conn, c, user, arg, password, {});
                break;
            case kLoginByName:
                LoginByName(conn, c, rec);
                break;
            case kLoginAfterName:
                // The id must be the one LoginByName gave to this connection. It is forgotten
                // after one attempt whatever the outcome, so after a wrong password the client has
                // to ask by name again.
                if (c.namedId == 0 || user != c.namedId) {
                    Refuse(conn, user, kReasonProtocol);
                } else {
                    Login(conn, c, user, arg, password, c.guestName);
                }
                c.namedId = 0;
                c.guestName.clear();
                break;
            case kResume:
                Resume(conn, c, rec);
                break;
            default:
                Log("connection " + std::to_string(conn) + ": login code " + std::to_string(code) +
                    " before login ignored");
        }
        return;
    }
    switch (code) {
        case kLogout:
            Log("user " + std::to_string(c.user) + " logs out");
            EndSession(c.user);
            break;
        case kUserInfoRequest:
            SendUserInfo(conn, c.user, arg == 0 ? c.user : arg);
            break;
        case kOnlineUsers:
            SendOnlineUsers(conn, c.user);
            break;
        case kRelay:
            Relay(conn, c, c.user, rec);
            break;
        case kRemoteControlOn:
        case kRemoteControlOff:
        case kScreenViewAccept:
        case kScreenViewRefuse:
        case kScreenViewRequest:
            if (Session* s = FindSession(c.user)) OnScreenViewRecord(*s, code, arg);
            break;
        case kModifyOwnInfo:
        case kModifyUserInfo:
            ModifyRecord(conn, c, code, rec);
            break;
        case kKickUser:
            KickUser(c.user, arg);
            break;
        default:
            Log("user " + std::to_string(c.user) + ": login code " + std::to_string(code) + " ignored");
    }
}

// A non-empty guestName marks a guest and skips the account and password checks; an account user,
// by id or by name, comes with an empty one. The first check that fails decides the reason sent
// back.
void ConfEngine::Login(ConnId conn, Conn& c, uint32_t user, uint32_t version, const std::string& password,
                       const std::string& guestName) {
    if (!c.hello) return Refuse(conn, user, kReasonProtocol);
    // With a minVersion of 200, the version word 0x10000064 is masked to 0x64 = 100 and refused.
    if ((version & kVersionMask) < options_.minVersion) return Refuse(conn, user, kReasonVersionLow);
    const UserAccount* account = nullptr;
    if (guestName.empty()) {
        account = FindAccount(user);
        if (!account) return Refuse(conn, user, kReasonUnknownId);
        if (!SecretEquals(password, account->password)) return Refuse(conn, user, kReasonPassword);
    }
    Session* existing = FindSession(user);
    if (existing && existing->conn != 0) return Refuse(conn, user, kReasonOnline);
    // Sessions waiting for a resume count towards the limit. A user who replaces its own waiting
    // session is exempt, since the total does not grow.
    if (!existing && options_.maxOnline != 0 && sessions_.size() >= options_.maxOnline) {
        return Refuse(conn, user, kReasonMaxOnline);
    }
    if (existing) EndSession(user);  // a session that was waiting for a resume gives way to a new login

    // If EndSession ran, existing points to an erased session and must not be used from here on.
    Session s;
    s.user = user;
    s.name = account ? account->name : guestName;
    s.password = password;
    s.rights = account ? account->rights : 3;
    s.guest = account == nullptr;
    s.conn = conn;
    sessions_[user] = std::move(s);
    c.user = user;
    Log("user " + std::to_string(user) + " logged in on connection " + std::to_string(conn));
    const Bytes ok = MakeLoginRecord(kLoginOk, user, 0);
    SendLogin(conn, ok);
    BroadcastLogin(ok, user);
    EnterLobby(sessions_[user]);
}

// First step of a two-step login: it picks an id and sends it, but makes no session. The client
// must repeat the id in a kLoginAfterName record, and an account's password is checked only then.
void ConfEngine::LoginByName(ConnId conn, Conn& c, const uint8_t* rec) {
    const uint32_t user = GetU32(rec + wire::kLoginUser);
    if (!c.hello) return Refuse(conn, user, kReasonProtocol);
    const uint8_t* text = rec + wire::kLoginText;
    if (!std::memchr(text, 0, wire::kLoginTextSize)) {
        Drop(conn, c, "login name without its terminating zero");
        return;
    }
    const std::string name = GetText(text, wire::kLoginTextSize);
    if (name.empty()) return Refuse(conn, user, kReasonAutoId);
    if (const UserAccount* account = FindAccount(name)) {
        c.namedId = account->id;
        c.guestName.clear();
    } else if (options_.allowGuests && name.size() <= 29) {
        c.namedId = NextGuestId();
        c.guestName = name;
    } else {
        return Refuse(conn, user, kReasonAutoId);
    }
    Log("connection " + std::to_string(conn) + ": name login as " + std::to_string(c.namedId));
    SendLogin(conn, MakeLoginRecord(kAssignedId, c.namedId, 0));
}

uint32_t ConfEngine::NextGuestId() {
    // A guest never gets the id of an account or of a user on line: it would log in as that user without
    // the password and be sent that user's record.
    while (nextGuest_ == 0 || FindAccount(nextGuest_) || FindSession(nextGuest_)) ++nextGuest_;
    // Stepping past the returned id keeps two connections that are both between the login steps
    // from getting the same one, as neither has a session yet. If 900000 belongs to an account,
    // the result is 900001 and the next search starts at 900002.
    return nextGuest_++;
}

// Attaches a living session to a new connection. Its name, rights, meeting and media address stay
// as they were, so the other users are told nothing and the lobby is not entered again.
void ConfEngine::Resume(ConnId conn, Conn& c, const uint8_t* rec) {
    const uint32_t user = GetU32(rec + wire::kLoginUser);
    const std::string password = GetText(rec + wire::kLoginPassword, wire::kLoginPasswordSize);
    Session* s = FindSession(user);
    if (!s || !SecretEquals(password, s->password)) {
        Log("connection " + std::to_string(conn) + ": resume of user " + std::to_string(user) + " refused");
        SendLogin(conn, MakeLoginRecord(kForcedLogout, user, 0));
        return;
    }
    if (s->conn != 0 && s->conn != conn) {
        // The client saw the old connection die before the server did.
        if (auto old = conns_.find(s->conn); old != conns_.end()) {
            // Cleared so that UserOfConn stops naming this user for the old connection while its
            // close is pending.
            old->second.user = 0;
            Drop(s->conn, old->second, "replaced by a resumed connection");
        }
    }
    s->conn = conn;
    c.user = user;
    c.hello = true;
    Log("user " + std::to_string(user) + " resumed on connection " + std::to_string(conn));
    SendLogin(conn, MakeLoginRecord(kLoginOk, user, 0));
}

void ConfEngine::Refuse(ConnId conn, uint32_t user, uint32_t reason) {
    Log("connection " + std::to_string(conn) + ": login of " + std::to_string(user) + " refused, reason " +
        std::to_string(reason));
    SendLogin(conn, MakeLoginRecord(kLoginFailed, user, reason));
}

// LeaveMeeting works on the session itself, so it has to run before the erase. Pointers to the
// session, a caller's included, are invalid afterwards. An unknown user is ignored.
void ConfEngine::EndSession(uint32_t user) {
    Session* s = FindSession(user);
    if (!s) return;
    if (s->meeting != 0) LeaveMeeting(*s, s->meeting, 0);
    WithdrawScreenViews(user);
    const Bytes bye = MakeLoginRecord(kLoggedOut, user, 0);
    if (s->conn != 0) {
        SendLogin(s->conn, bye);
        // The connection lives on without a user and keeps its hello mark, so it can log in again.
        if (auto it = conns_.find(s->conn); it != conns_.end()) it->second.user = 0;
    }
    sessions_.erase(user);
    BroadcastLogin(bye, user);
}

void ConfEngine::SendUserInfo(ConnId conn, uint32_t requester, uint32_t subject) {
    const UserAccount* account = FindAccount(subject);
    const Session* s = FindSession(subject);
    if (!account && !s) {
        Log("user " + std::to_string(requester) + " asked for unknown user " + std::to_string(subject));
        return;
    }
    Bytes rec = MakeLoginRecord(kUserInfo, subject, subject);
    uint8_t* area = &rec[wire::kLoginRecordArea];
    // The order matters: a stored area is laid down first, then id, name, password and rights are
    // written over it from the account or session. The code page gets its default only when there
    // is no stored area, which would carry its own.
    if (auto stored = userAreas_.find(subject); stored != userAreas_.end())
        std::copy(stored->second.begin(), stored->second.end(), area);
    PutU32(area + wire::kUserId, subject);
    PutText(area + wire::kUserName, wire::kUserNameSize, account ? account->name : s->name);
    // A user's password goes to that user only; everybody else sees the field zeroed.
    PutText(area + wire::kUserPassword, wire::kUserPasswordSize,
            account && subject == requester ? account->password : std::string());
    area[wire::kUserRights] = account ? account->rights : s->rights;
    if (!userAreas_.count(subject)) PutU32(area + wire::kUserCodePage, 936);
    uint8_t* presence = &rec[wire::kLoginText];
    PutU32(presence + wire::kPresenceOnline, s ? 1 : 0);
    PutU32(presence + wire::kPresenceSharing, 0xFFFFFFFFu);  // not sharing
    PutU32(presence + wire::kPresenceMeeting, s ? s->meeting : 0);
    SendLogin(conn, rec);
}

void ConfEngine::SendOnlineUsers(ConnId conn, uint32_t requester) {
    std::vector<uint32_t> ids;
    for (const auto& [user, s] : sessions_) ids.push_back(user);
    // One number is taken per request, so the pages of one answer share it and differ from those
    // of the answer before.
    const uint32_t serial = ++serial_;
    for (const Bytes& page : MakeIdPages(ids)) {
        Bytes rec = MakeLoginRecord(kOnlineUsers, requester, 0);
        PutU32(&rec[wire::kLoginArg2], serial);
        std::memcpy(&rec[wire::kOnlinePage], page.data(), page.size());
        SendLogin(conn, rec);
    }
}

void ConfEngine::Relay(ConnId conn, Conn& c, uint32_t sender, const uint8_t* rec) {
    const uint32_t n = GetU32(rec + wire::kRelayLength);
    if (n > wire::kMaxRelay) {
        Drop(conn, c, "relay of " + std::to_string(n) + " bytes");
        return;
    }
    const uint32_t target = GetU32(rec + wire::kLoginArg);
    const Session* t = FindSession(target);
    if (!t || t->conn == 0) {
        Log("relay from " + std::to_string(sender) + " to absent user " + std::to_string(target) +
            " dropped");
        return;
    }
    // Stamped with the sender the server knows, whatever the record claimed.
    Bytes out = MakeLoginRecord(kRelay, sender, target);
    PutU32(&out[wire::kLoginArg2], 1997);
    PutU32(&out[wire::kRelayLength], n);
    std::memcpy(&out[wire::kRelayData], rec + wire::kRelayData, n);
    SendLogin(t->conn, out);
}

void ConfEngine::KickUser(uint32_t sender, uint32_t target) {
    const Session* s = FindSession(sender);
    Session* t = FindSession(target);
    // The rights are a bit set, of which one bit is tested. A user cannot kick itself; its own
    // session ends through kLogout.
    if (!s || (s->rights & wire::kRightAdministrator) == 0 || !t || target == sender) {
        Log("user " + std::to_string(sender) + " may not log user " + std::to_string(target) + " out");
        return;
    }
    Log("user " + std::to_string(sender) + " logs user " + std::to_string(target) + " out");
    // A connected target hears kForcedLogout first and then kLoggedOut from EndSession, after
    // which t is no longer valid.
    if (t->conn != 0) SendLogin(t->conn, MakeLoginRecord(kForcedLogout, target, 0));
    EndSession(target);
}

uint32_t ConfEngine::WaitingRoomPolls(uint32_t user) const {
    auto it = sessions_.find(user);
    return it == sessions_.end() ? 0 : it->second.waitingRoomPolls;
}

void ConfEngine::SendLogin(ConnId conn, const Bytes& rec) {
    out_.SendFrame(conn, MakeFrame(wire::kChannelLogin, rec));
}

void ConfEngine::BroadcastLogin(const Bytes& rec, uint32_t except) {
    for (const auto& [user, s] : sessions_) {
        if (user != except && s.conn != 0) SendLogin(s.conn, rec);
    }
}

// The pointer survives the adding and removal of other sessions, because map nodes do not move,
// but not the erasing of this one.
ConfEngine::Session* ConfEngine::FindSession(uint32_t user) {
    auto it = sessions_.find(user);
    return it == sessions_.end() ? nullptr : &it->second;
}

const UserAccount* ConfEngine::FindAccount(uint32_t id) const {
    auto it = accounts_.find(id);
    return it == accounts_.end() ? nullptr : &it->second;
}

// Compares names exactly and walks in id order, so of two accounts with the same name the lower id
// wins.
const UserAccount* ConfEngine::FindAccount(const std::string& name) const {
    for (const auto& [id, a] : accounts_) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

}  // namespace confsrv
