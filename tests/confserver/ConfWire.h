#pragma once
// The test conference server's own view of the conference wire format: sizes, offsets and codes of the
// TCP frame, the login record, the meeting header, the media datagram and the records they carry, with
// little-endian readers and writers that check their bounds. Written from the wire tables, apart from
// the client's encoders, so that a misreading is not shared by both sides.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace confsrv {

using Bytes = std::vector<uint8_t>;

namespace wire {

// TCP frame: u32 N (= 8 + L), u32 channel, u32 L, then L bytes. N is at most 32,000.
constexpr size_t kFrameHeader = 12;
constexpr uint32_t kMaxFrame = 32000;
constexpr uint32_t kMaxPayload = kMaxFrame - 8;
constexpr uint32_t kChannelMeeting = 1;
constexpr uint32_t kChannelLogin = 2;

// Connection hello on the login channel: u32 kind (0 meeting connection), u32 100, u32 200.
constexpr size_t kHelloSize = 12;

// Login record, 1,460 bytes.
constexpr size_t kLoginSize = 1460;
constexpr size_t kLoginCode = 0;
constexpr size_t kLoginUser = 4;
constexpr size_t kLoginArg = 8;
constexpr size_t kLoginArg2 = 12;
constexpr size_t kLoginPassword = 16;  // 32 bytes, NUL-terminated
constexpr size_t kLoginPasswordSize = 32;
constexpr size_t kLoginRecordArea = 56;  // 1,000 bytes
constexpr size_t kLoginRecordAreaSize = 1000;
constexpr size_t kLoginValue = 1056;
constexpr size_t kLoginText = 1060;  // 400 bytes
constexpr size_t kLoginTextSize = 400;
constexpr size_t kRelayLength = 16;  // code 2008: u32 n, then n bytes at 20
constexpr size_t kRelayData = 20;
constexpr uint32_t kMaxRelay = 1400;
constexpr size_t kOnlinePage = 16;  // code 2011: an id page at 16

// Meeting header, 28 bytes, then P payload bytes.
constexpr size_t kMeetingHeader = 28;
constexpr size_t kMeetCode = 0;
constexpr size_t kMeetUser = 4;
constexpr size_t kMeetId = 8;
constexpr size_t kMeetTarget = 12;
constexpr size_t kMeetSerial = 16;  // "0" in requests; the member-list serial in 1022
constexpr size_t kMeetSubType = 20;
constexpr size_t kMeetLength = 24;

// Media datagram header, 10 bytes.
constexpr size_t kUdpHeader = 10;
constexpr size_t kUdpType = 0;
constexpr size_t kUdpMeeting = 2;
constexpr size_t kUdpUser = 4;
constexpr size_t kUdpLength = 8;
constexpr size_t kMaxDatagram = 2048;
constexpr uint16_t kUdpData = 100;
constexpr uint16_t kUdpMainPlace = 101;
constexpr uint16_t kUdpHello = 102;

// Id page, 812 bytes: u32 page (from 1), u32 page count, u32 count, u32 ids[200].
constexpr size_t kIdPageSize = 812;
constexpr size_t kIdsPerPage = 200;

// Meeting record, 1,284 bytes, with its 800-byte plan at 484.
constexpr size_t kMeetingInfoSize = 1284;
constexpr size_t kInfoId = 0;
constexpr size_t kInfoChairman = 4;
constexpr size_t kInfoCreated = 8;
constexpr size_t kInfoCount = 12;
constexpr size_t kInfoMainPlace = 16;
constexpr size_t kInfoName = 20;         // 32
constexpr size_t kInfoPassword = 52;     // 32
constexpr size_t kInfoDescription = 84;  // 400
constexpr size_t kInfoPlan = 484;        // 800
constexpr size_t kPlanSize = 800;
constexpr size_t kPlanSecretary = 4;
constexpr size_t kPlanParticipants = 216;  // u32[50], ends at the first 0
constexpr size_t kPlanMaxIds = 50;

// User record, 940 bytes, and the 400-byte presence block.
constexpr size_t kUserRecordSize = 940;
constexpr size_t kUserId = 0;
constexpr size_t kUserName = 5;  // 30
constexpr size_t kUserNameSize = 30;
constexpr size_t kUserPassword = 35;  // 16
constexpr size_t kUserPasswordSize = 16;
constexpr size_t kUserRights = 112;
constexpr uint8_t kRightAdministrator = 4;  // bit of the rights byte
constexpr size_t kUserCodePage = 476;
constexpr size_t kPresenceSize = 400;
constexpr size_t kPresenceOnline = 0;
constexpr size_t kPresenceSharing = 4;
constexpr size_t kPresenceMeeting = 8;

}  // namespace wire

// Login codes the server reads or writes.
enum LoginCode : uint32_t {
    kResume = 1068,
    kLoginById = 2000,
    kLoginOk = 2001,
    kLoginFailed = 2002,
    kUserInfoRequest = 2003,
    kUserInfo = 2004,
    kLogout = 2005,
    kLoggedOut = 2006,
    kForcedLogout = 2007,
    kRelay = 2008,
    kOnlineUsers = 2011,
    kRemoteControlOn = 2018,
    kRemoteControlOff = 2019,
    kScreenViewAccept = 2020,
    kScreenViewRefuse = 2021,
    kScreenViewRequest = 2022,
    kScreenViewStart = 2023,
    kModifyOwnInfo = 2012,  // the own record; answered 2013 (with the password at 16) or 2014
    kModifyDone = 2013,
    kModifyRefused = 2014,
    kModifyUserInfo = 2031,  // an administrator's change of the user in the argument
    kLoginByName = 2028,
    kAssignedId = 2029,
    kLoginAfterName = 2040,
    kKickUser = 2042,  // an administrator ends the session of the user in the argument
};

// Reasons of a refused login (the argument of 2002).
enum LoginReason : uint32_t {
    kReasonProtocol = 2032,
    kReasonVersionLow = 2033,
    kReasonUnknownId = 2034,
    kReasonOnline = 2035,
    kReasonPassword = 2037,
    kReasonAutoId = 2038,
    kReasonMaxOnline = 2044,
};

// Meeting codes the server reads or writes.
enum MeetingCode : uint32_t {
    kMeetingData = 100,
    kMainPlaceData = 101,
    kCreate = 1001,
    kCreated = 1002,
    kCreateFailed = 1003,
    kClose = 1004,  // the chairman or an administrator; everybody on line hears 1005, a refusal 1006
    kClosed = 1005,
    kCloseFailed = 1006,
    kEnter = 1013,
    kLeave = 1014,
    kEntered = 1015,
    kLeft = 1016,
    kEnterFailed = 1017,
    kLeaveFailed = 1018,
    kListRequest = 1019,
    kList = 1020,
    kMembersRequest = 1021,
    kMembers = 1022,
    kChangePassword = 1023,  // 1023 to 1025 and 1062: the chairman only; everybody on line then
    kChangeName = 1024,      // hears the changed record (1033)
    kChangeDescription = 1025,
    kInfoRequest = 1032,
    kInfo = 1033,
    kMediaStartRequest = 1007,  // to the target as 1056
    kMediaStopRequest = 1008,   // to the target as 1057
    kSetAdministrator = 1034,   // chairman only; every member hears 1037
    kSetMainVideo = 1035,       // every member hears 1038
    kAdministratorSet = 1037,
    kMainVideoSet = 1038,
    kKickOut = 1043,      // the chairman takes the target out of the meeting; every member hears 1016
    kPrivateData = 1052,  // relayed to the target
    kMediaStartOrder = 1056,
    kMediaStopOrder = 1057,
    kChangeRoles = 1062,
    kFloorList = 1066,
    kSpeakRequest = 1072,     // relayed to the target
    kPollWaitingRoom = 1083,  // counted; nothing is answered
};

uint16_t GetU16(const uint8_t* p);
uint32_t GetU32(const uint8_t* p);
void PutU16(uint8_t* p, uint16_t v);
void PutU32(uint8_t* p, uint32_t v);

// A text field: the bytes up to the first NUL or the end of the field.
std::string GetText(const uint8_t* field, size_t size);
// Writes at most size - 1 bytes of text and zero-fills the rest of the field.
void PutText(uint8_t* field, size_t size, std::string_view text);

// Compares two secrets in time that depends only on their lengths.
bool SecretEquals(std::string_view a, std::string_view b);

// A whole frame: length word, channel, payload length, payload.
Bytes MakeFrame(uint32_t channel, const uint8_t* payload, size_t length);
inline Bytes MakeFrame(uint32_t channel, const Bytes& payload) {
    return MakeFrame(channel, payload.data(), payload.size());
}

// A zeroed 1,460-byte login record with code, user and argument set.
Bytes MakeLoginRecord(uint32_t code, uint32_t user, uint32_t argument);
// A meeting record: header fields and payload (P = payload size).
Bytes MakeMeetingRecord(uint32_t code, uint32_t user, uint32_t meeting, uint32_t target, uint32_t serial,
                        uint32_t subType, const uint8_t* payload, size_t length);
// An 812-byte id page.
Bytes MakeIdPage(uint32_t page, uint32_t pageCount, const uint32_t* ids, size_t count);
// Splits ids into pages of 200 (one empty page when there are none).
std::vector<Bytes> MakeIdPages(const std::vector<uint32_t>& ids);

}  // namespace confsrv
