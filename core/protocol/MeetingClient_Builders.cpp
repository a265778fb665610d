// The builders of the meeting channel.
#include <cstring>
#include <string>
#include <vector>

#include "protocol/MeetingClient.h"

// Lays out one record, header then payload, in a single buffer and passes it to Send on the dealer
// channel. The builders below end up here, directly or through SendMeetingText. Returns -1 without
// sending when the payload exceeds the limit, otherwise what Send returns.
int CMeetingClient::SendMeetingRecord(uint32_t code, uint32_t user, uint32_t meeting, uint32_t target,
                                      uint32_t subType, const void* payload, uint32_t length) {
    static const uint8_t kEmpty[1] = {0};
    // A request without data still carries one zero byte, so its record is 28 + 1 = 29 bytes with
    // length 1. A null payload takes this path whatever length says, so the memcpy below never
    // reads from null.
    if (payload == nullptr || length == 0) {
        payload = kEmpty;
        length = 1;
    }
    // The limit is 31992 - 28 = 31964 bytes. It is checked after the substitution above, so it
    // judges the length that will really be written.
    if (length > MeetingHeader::kMaxPayload) return -1;
    std::vector<uint8_t> record(MeetingHeader::kSize + size_t{length});
    MeetingHeader{code, user, meeting, target, 0, subType, length}.Write(record.data());
    std::memcpy(record.data() + MeetingHeader::kSize, payload, length);
    // The sub-type alone decides, not the code: any record whose sub-type is 2 gets priority 2, be
    // it a media request, meeting data or private data.
    const int32_t priority = subType == kMediaVideo ? 2 : 1;
    return Send(ClientMeetingDealer::kChannel, record.data(), static_cast<uint32_t>(record.size()), priority);
}

// The result tells only whether text was within maxChars; what SendMeetingRecord returns is not
// passed on. The limit counts bytes without the terminator. Mind the order of the ids: meeting
// comes first here, user first in SendMeetingRecord.
bool CMeetingClient::SendMeetingText(uint32_t code, uint32_t meeting, uint32_t user, std::string_view text,
                                     size_t maxChars) {
    if (text.size() > maxChars) return false;
    // A string_view need not end in a zero, so the copy supplies the terminator that the length
    // then counts: "abc" goes out as 4 bytes, an empty text as a single zero byte.
    const std::string terminated(text);
    SendMeetingRecord(code, user, meeting, 0, 0, terminated.c_str(),
                      static_cast<uint32_t>(terminated.size() + 1));
    return true;
}

// The caller's subType goes into the header unchanged and so also picks the priority. The length
// comes before the pointer here, the reverse of SendMeetingRecord.
int CMeetingClient::SendMeetingData(uint32_t subType, uint32_t user, uint32_t meeting, uint32_t length,
                                    const void* data) {
    return SendMeetingRecord(kMeetingData, user, meeting, 0, subType, data, length);
}

// The meeting field of the header is 0, and user appears twice: in the header and as chairman in
// the payload. Texts that are too long are cut by ForCreate, not refused as in SendMeetingText.
// The payload is 1,284 bytes whatever the texts hold.
int CMeetingClient::CreateMeeting(uint32_t user, std::string_view name, std::string_view password,
                                  std::string_view description, const MeetingPlan& plan) {
    const MeetingInfo info = MeetingInfo::ForCreate(user, name, password, description, plan);
    return SendMeetingRecord(kMeetingCreate, user, 0, 0, 0, info.data(), MeetingInfo::kSize);
}

int CMeetingClient::CloseMeeting(uint32_t user, uint32_t meeting) {
    return SendMeetingRecord(kMeetingClose, user, meeting, 0, 0, nullptr, 0);
}

// The media kind travels as the sub-type, so a request for video (2) is sent with priority 2 and
// one for audio (3) with priority 1.
int CMeetingClient::RequestMediaStart(uint32_t meeting, uint32_t user, uint32_t target, uint32_t kind) {
    return SendMeetingRecord(kMeetingMediaStart, user, meeting, target, kind, nullptr, 0);
}

int CMeetingClient::RequestMediaStop(uint32_t meeting, uint32_t user, uint32_t target, uint32_t kind) {
    return SendMeetingRecord(kMeetingMediaStop, user, meeting, target, kind, nullptr, 0);
}

// False means the password was too long and nothing was sent. True does not mean that the meeting
// was entered.
bool CMeetingClient::EnterMeeting(uint32_t meeting, uint32_t user, std::string_view password) {
    return SendMeetingText(kMeetingEnter, meeting, user, password, kMaxEnterPassword);
}

int CMeetingClient::LeaveMeeting(uint32_t meeting, uint32_t user) {
    return SendMeetingRecord(kMeetingLeave, user, meeting, 0, 0, nullptr, 0);
}

int CMeetingClient::RequestMeetingList(uint32_t user) {
    return SendMeetingRecord(kMeetingListRequest, user, 0, 0, 0, nullptr, 0);
}

int CMeetingClient::RequestMeetingUsers(uint32_t user, uint32_t meeting) {
    return SendMeetingRecord(kMeetingUsersRequest, user, meeting, 0, 0, nullptr, 0);
}

bool CMeetingClient::ChangeMeetingPassword(uint32_t meeting, uint32_t user, std::string_view text) {
    return SendMeetingText(kMeetingChangePassword, meeting, user, text, kMaxEnterPassword);
}

bool CMeetingClient::ChangeMeetingName(uint32_t meeting, uint32_t user, std::string_view text) {
    return SendMeetingText(kMeetingChangeName, meeting, user, text, kMaxMeetingName);
}

bool CMeetingClient::ChangeMeetingDescription(uint32_t meeting, uint32_t user, std::string_view text) {
    return SendMeetingText(kMeetingChangeDescription, meeting, user, text, kMaxMeetingDescription);
}

int CMeetingClient::RequestMeetingInfo(uint32_t meeting, uint32_t user) {
    return SendMeetingRecord(kMeetingInfoRequest, user, meeting, 0, 0, nullptr, 0);
}

int CMeetingClient::SetAdministrator(uint32_t meeting, uint32_t user, uint32_t target, uint32_t value) {
    // The value travels as decimal text with its terminator, not as a binary word: 1 becomes 2
    // bytes, and the largest value, 4294967295, becomes 11.
    const std::string text = std::to_string(value);
    return SendMeetingRecord(kMeetingSetAdministrator, user, meeting, target, 0, text.c_str(),
                             static_cast<uint32_t>(text.size() + 1));
}

int CMeetingClient::SetMainVideo(uint32_t meeting, uint32_t user, uint32_t target, uint32_t value) {
    const std::string text = std::to_string(value);
    return SendMeetingRecord(kMeetingSetMainVideo, user, meeting, target, 0, text.c_str(),
                             static_cast<uint32_t>(text.size() + 1));
}

int CMeetingClient::KickOut(uint32_t meeting, uint32_t user, uint32_t target) {
    return SendMeetingRecord(kMeetingKickOut, user, meeting, target, 0, nullptr, 0);
}

int CMeetingClient::Send1046(uint32_t meeting, uint32_t user, uint32_t kind) {
    return SendMeetingRecord(kMeeting1046, user, meeting, 0, kind, nullptr, 0);
}

// The subCode fills the sub-type field, and target, unlike in SendMeetingData, is the caller's
// choice.
int CMeetingClient::SendPrivateData(uint32_t subCode, uint32_t user, uint32_t meeting, uint32_t target,
                                    uint32_t length, const void* data) {
    return SendMeetingRecord(kMeetingPrivateData, user, meeting, target, subCode, data, length);
}

int CMeetingClient::Send1061(uint32_t meeting, uint32_t user) {
    return SendMeetingRecord(kMeeting1061, user, meeting, 0, 0, nullptr, 0);
}

// Data longer than a plan's 800 bytes is refused, while shorter data is sent at its own length,
// without padding. As with the texts, true says only that the length was accepted.
bool CMeetingClient::ChangeMeetingRoles(uint32_t meeting, uint32_t user, const void* data, uint32_t length) {
    if (length > MeetingPlan::kSize) return false;
    SendMeetingRecord(kMeetingChangeRoles, user, meeting, 0, 0, data, length);
    return true;
}

int CMeetingClient::RequestSpeak(uint32_t meeting, uint32_t user, uint32_t target) {
    return SendMeetingRecord(kMeetingSpeakRequest, user, meeting, target, 0, nullptr, 0);
}

int CMeetingClient::Send1082(uint32_t user) {
    return SendMeetingRecord(kMeeting1082, user, 0, 0, 0, nullptr, 0);
}

int CMeetingClient::PollWaitingRoom(uint32_t meeting, uint32_t user) {
    return SendMeetingRecord(kMeetingPollWaitingRoom, user, meeting, 0, 0, nullptr, 0);
}
