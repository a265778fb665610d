#pragma once
// The protocol state of the test conference server (sessions, meetings, media addresses) without
// sockets: the socket layer feeds it bytes and datagrams and carries out what it asks through an
// EngineOutput. Single-threaded: the caller serialises every call.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ConfWire.h"
#include "PollService.h"
#include "UsersFile.h"
#include "sys/Clock.h"

namespace confsrv {

using ConnId = uint32_t;

struct UdpAddress {
    uint32_t ip = 0;    // network order
    uint16_t port = 0;  // network order
    bool operator==(const UdpAddress&) const = default;
};

// What the engine asks of the socket layer. Calls never re-enter the engine.
class EngineOutput {
public:
    virtual ~EngineOutput() = default;
    // Queues a whole frame (with its length word) to a connection.
    virtual void SendFrame(ConnId conn, Bytes frame) = 0;
    virtual void SendDatagram(const UdpAddress& to, Bytes datagram) = 0;
    // Closes a connection after the current call; the socket layer then calls OnClosed.
    virtual void Close(ConnId conn, const std::string& reason) = 0;
    // A whole frame received from a connection (after its length checks).
    virtual void FrameIn(ConnId conn, uint32_t channel, const uint8_t* payload, size_t length) = 0;
    virtual void Log(const std::string& line) = 0;
};

struct EngineOptions {
    // Logins whose version number (the version word without its edition bits) is lower are refused.
    uint32_t minVersion = 0;
    // At most this many users on line (0 = no limit).
    uint32_t maxOnline = 0;
    // A login by an unknown name gets a guest id from guestBase up; otherwise it is refused (2038).
    bool allowGuests = true;
    uint32_t guestBase = 900000;
    // How long a session whose connection broke waits for a resume (1068) before it ends.
    uint32_t resumeGraceMs = 60000;
    // When not empty: a meeting of this name stands from the start, and every user who logs in is put
    // into it at once (for demos).
    std::string lobby;
    // Poll data (meeting data of sub-type 14) is answered by the server's poll service; without it, poll
    // data is relayed like every other sub-type (for tests of the clients' routing).
    bool pollService = true;
};

class ConfEngine {
public:
    ConfEngine(std::vector<UserAccount> accounts, EngineOptions options, EngineOutput& out,
               plat::Clock& clock);

    void OnAccepted(ConnId conn, uint32_t peerIp);
    void OnBytes(ConnId conn, const uint8_t* data, size_t length);
    void OnClosed(ConnId conn);
    void OnDatagram(const UdpAddress& from, const uint8_t* data, size_t length);
    // Ends sessions whose resume time ran out.
    void Tick();

    // 0 when the connection is unknown or not logged in.
    uint32_t UserOfConn(ConnId conn) const;
    // 0 when the user has no live connection.
    ConnId ConnOfUser(uint32_t user) const;
    uint32_t UserOfAddress(const UdpAddress& from) const;
    bool HasDetachedSessions() const;
    // Whether the user has switched remote control of its desktop on (2018) and not off again (2019).
    bool RemoteControlOn(uint32_t user) const;
    // How many waiting-room polls (1083) the user sent for a meeting it was in.
    uint32_t WaitingRoomPolls(uint32_t user) const;

private:
    struct Conn {
        uint32_t peerIp = 0;
        Bytes input;
        bool hello = false;
        uint32_t user = 0;      // logged-in user
        uint32_t namedId = 0;   // id given by 2029, awaiting 2040
        std::string guestName;  // set when namedId is a new guest id
        bool closing = false;
    };
    struct Session {
        uint32_t user = 0;
        std::string name;
        std::string password;  // what the login carried; a resume must repeat it
        uint8_t rights = 3;
        bool guest = false;
        ConnId conn = 0;  // 0 while waiting for a resume
        uint32_t detachedAt = 0;
        uint32_t meeting = 0;
        UdpAddress udp;
        bool udpKnown = false;
        bool remoteControl = false;
        uint32_t waitingRoomPolls = 0;
    };
    struct Meeting {
        uint32_t id = 0;
        uint32_t chairman = 0;
        uint32_t created = 0;
        uint32_t mainPlace = 0;
        std::string name;
        std::string password;
        std::string description;
        Bytes plan;  // 800 bytes
        std::vector<uint32_t> members;
    };

    // ConfEngine.cpp: frames and the login channel.
    void Drop(ConnId conn, Conn& c, const std::string& reason);
    void Dispatch(ConnId conn, Conn& c, uint32_t channel, const uint8_t* payload, size_t length);
    void OnLoginRecord(ConnId conn, Conn& c, const uint8_t* rec);
    void OnHello(ConnId conn, Conn& c, const uint8_t* rec);
    void Login(ConnId conn, Conn& c, uint32_t user, uint32_t version, const std::string& password,
               const std::string& guestName);
    void LoginByName(ConnId conn, Conn& c, const uint8_t* rec);
    uint32_t NextGuestId();
    void Resume(ConnId conn, Conn& c, const uint8_t* rec);
    void Refuse(ConnId conn, uint32_t user, uint32_t reason);
    void EndSession(uint32_t user);
    void SendUserInfo(ConnId conn, uint32_t requester, uint32_t subject);
    void SendOnlineUsers(ConnId conn, uint32_t requester);
    void Relay(ConnId conn, Conn& c, uint32_t sender, const uint8_t* rec);
    // 2042: an administrator ends another user's session (the user hears 2007).
    void KickUser(uint32_t sender, uint32_t target);
    // ConfEngine_Users.cpp: 2012 and 2031, each authorised here (the own record; an administrator).
    void ModifyRecord(ConnId conn, Conn& c, uint32_t code, const uint8_t* rec);
    void SendLogin(ConnId conn, const Bytes& rec);
    void BroadcastLogin(const Bytes& rec, uint32_t except);

    // ConfEngine_Meeting.cpp: the meeting channel.
    void OnMeetingRecord(ConnId conn, Conn& c, const uint8_t* rec, size_t length);
    void CreateMeeting(ConnId conn, Session& s, const uint8_t* payload, size_t length);
    void EnterMeeting(ConnId conn, Session& s, uint32_t meeting, const uint8_t* payload, size_t length);
    void LeaveMeeting(Session& s, uint32_t meeting, ConnId answerTo);
    void SendMeetingList(ConnId conn, uint32_t requester);
    void SendMeetingInfo(ConnId conn, uint32_t requester, uint32_t meeting);
    void SendMembers(ConnId conn, uint32_t requester, uint32_t meeting);
    void RelayMeetingData(Session& s, const uint8_t* rec, size_t length);
    // 1035 and 1034: the new main place or administrator, announced to every member.
    void SetRole(Session& s, uint32_t code, const uint8_t* rec, size_t length);
    // 1023, 1024, 1025 and 1062 from the chairman: the changed record goes to everybody on line.
    void ChangeMeeting(Session& s, uint32_t code, uint32_t meeting, const uint8_t* payload, size_t length);
    void SendMeetingInfoToAll(uint32_t meeting);
    // 1004: allowed to the chairman and to an account with the administrator right, whatever user the
    // record names; the members leave, everybody on line hears 1005.
    void CloseMeeting(ConnId conn, Session& s, uint32_t meeting);
    // 1043: the chairman takes a member out of the meeting.
    void KickOut(Session& s, uint32_t meeting, uint32_t target);
    // 1007, 1008, 1052 and 1072: to the target, when it is in the sender's meeting.
    void RelayToTarget(Session& s, uint32_t code, const uint8_t* rec, size_t length);
    void SendMeeting(ConnId conn, const Bytes& rec);
    // ConfEngine_Polls.cpp: meeting data of sub-type 14, answered by the poll service.
    void OnPollData(Session& s, const Meeting& m, const uint8_t* data, size_t length);
    void SendMeetingEvent(uint32_t code, uint32_t user, const Meeting& m);
    // The lobby meeting (options.lobby): made by the constructor, entered by every login.
    void OpenLobby();
    void EnterLobby(Session& s);

    // ConfEngine_ScreenView.cpp: asking to watch a desktop (2022), the answers (2020, 2021) and the
    // start (2023) sent to both sides, and remote control switched on and off (2018, 2019).
    void OnScreenViewRecord(Session& s, uint32_t code, uint32_t other);
    // The user's open requests, asked or asked of, are withdrawn (it left its meeting or logged out).
    void WithdrawScreenViews(uint32_t user);

    // ConfEngine_Udp.cpp: media datagrams.
    void OnUdpHello(const UdpAddress& from, uint32_t user);
    void RelayDatagram(const UdpAddress& from, const uint8_t* data, size_t length);

    Session* FindSession(uint32_t user);
    const UserAccount* FindAccount(uint32_t id) const;
    const UserAccount* FindAccount(const std::string& name) const;
    void Log(const std::string& line) { out_.Log(line); }

    std::map<uint32_t, UserAccount> accounts_;
    std::map<uint32_t, Bytes> userAreas_;  // records changed by 2012 or 2031, as accepted
    EngineOptions options_;
    EngineOutput& out_;
    plat::Clock& clock_;
    std::map<ConnId, Conn> conns_;
    std::map<uint32_t, Session> sessions_;
    std::map<uint32_t, Meeting> meetings_;
    // Open requests to watch a desktop, as (viewer, sharer): answered once, by the sharer only.
    std::set<std::pair<uint32_t, uint32_t>> screenViews_;
    uint32_t nextGuest_;
    uint32_t nextMeeting_ = 1;
    uint32_t serial_ = 0;
    uint32_t lobbyId_ = 0;
    PollService polls_;
    // Poll times are wall-clock seconds, moved on by the server's clock (so tests can pass a poll's end).
    bool pollTimeSet_ = false;
    int64_t pollEpoch_ = 0;
    uint32_t pollClockStart_ = 0;
};

}  // namespace confsrv
