#pragma once
// The record of the meeting channel: a 28-byte MeetingHeader whose first word is a MeetingCode, followed
// by its payload. Header and payload together are at most 31,992 bytes.
#include <cstddef>
#include <cstdint>

enum MeetingCode : uint32_t {
    kMeetingData = 100,
    kMainPlaceData = 101,
    kMeetingCreate = 1001,
    kMeetingCreated = 1002,
    kMeetingCreateFailed = 1003,
    kMeetingClose = 1004,
    kMeetingDeleted = 1005,
    kMeetingDeleteFailed = 1006,
    kMeetingMediaStart = 1007,
    kMeetingMediaStop = 1008,
    kMeetingMediaOn = 1009,
    kMeetingMediaOff = 1010,
    kMeeting1011 = 1011,
    kMeeting1012 = 1012,
    kMeetingEnter = 1013,
    kMeetingLeave = 1014,
    kMeetingEntered = 1015,
    kMeetingLeft = 1016,
    kMeetingEnterFailed = 1017,
    kMeetingLeaveFailed = 1018,
    kMeetingListRequest = 1019,
    kMeetingList = 1020,
    kMeetingUsersRequest = 1021,
    kMeetingUsers = 1022,
    kMeetingChangePassword = 1023,
    kMeetingChangeName = 1024,
    kMeetingChangeDescription = 1025,
    kMeeting1026 = 1026,
    kMeeting1027 = 1027,
    kMeeting1028 = 1028,
    kMeeting1029 = 1029,
    kMeeting1030 = 1030,
    kMeeting1031 = 1031,
    kMeetingInfoRequest = 1032,
    kMeetingInfoRecord = 1033,
    kMeetingSetAdministrator = 1034,
    kMeetingSetMainVideo = 1035,
    kMeetingAdministratorSet = 1037,
    kMeetingMainVideoSet = 1038,
    kMeeting1039 = 1039,
    kMeetingAdministratorFailed = 1040,
    kMeetingMainVideoFailed = 1041,
    kMeeting1042 = 1042,
    kMeetingKickOut = 1043,
    kMeeting1044 = 1044,
    kMeeting1045 = 1045,
    kMeeting1046 = 1046,
    kMeeting1048 = 1048,
    kMeeting1049 = 1049,
    kMeeting1050 = 1050,
    kMeeting1051 = 1051,
    kMeetingPrivateData = 1052,
    kMeeting1055 = 1055,
    kMeetingMediaStartRequest = 1056,
    kMeetingMediaStopRequest = 1057,
    kMeeting1061 = 1061,
    kMeetingChangeRoles = 1062,
    kMeeting1063 = 1063,
    kMeeting1064 = 1064,
    kMeeting1066 = 1066,
    kMeetingSpeakRequest = 1072,
    kMeeting1082 = 1082,
    kMeetingPollWaitingRoom = 1083,
};

// Media kinds in the sub-type field of media requests.
inline constexpr uint32_t kMediaVideo = 2;
inline constexpr uint32_t kMediaAudio = 3;

struct MeetingHeader {
    static constexpr size_t kSize = 28;
    static constexpr size_t kMaxRecord = 31992;
    static constexpr size_t kMaxPayload = kMaxRecord - kSize;

    uint32_t code = 0;
    uint32_t user = 0;
    uint32_t meeting = 0;
    uint32_t target = 0;
    uint32_t reserved = 0;  // offset 16, 0 in what the client sends
    uint32_t subType = 0;
    uint32_t length = 0;  // payload bytes P

    void Write(uint8_t* out) const;
    // False when the record is shorter than the header, longer than kMaxRecord, or its payload length
    // exceeds the bytes that follow the header. Bytes after the payload (a server that pads its records
    // to a fixed size) are not part of the record.
    static bool Read(const uint8_t* record, size_t length, MeetingHeader* header);
};
