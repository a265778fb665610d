/*
 * Reads the header of a received meeting record and routes the record by its code to an attached
 * list, a virtual operation or both. Created, deleted, entered and left records go to the list
 * first and then to the operation, while id lists and meeting details go to the operation only
 * when no list is attached. Many codes come in pairs that share a case, and the final bool tells
 * which of the two arrived. The dealer holds no own user id, so an operation that cares whether a
 * record concerns the local user must compare the ids itself.
 */
#include "protocol/ClientMeetingDealer.h"

// Null detaches the list. Besides stopping its calls, this sends meeting lists and meeting details
// to OnMeetingList and OnMeetingInfo again.
void ClientMeetingDealer::AttachMeetingList(MeetingListener* listener) {
    meetingList_ = listener;
    if (listener) listener->SetMeetingDealer(this);
}

// Null detaches the list, and user pages then go to OnMeetingUsers.
void ClientMeetingDealer::AttachUserList(MeetingListener* listener) {
    userList_ = listener;
    if (listener) listener->SetMeetingDealer(this);
}

// Works within length alone, as the payload need not end in a zero. " 42x" gives 42, and "-5"
// gives 0 because the minus is not a digit.
uint32_t ClientMeetingDealer::DecimalValue(const uint8_t* payload, uint32_t length) {
    uint32_t i = 0;
    while (i < length && (payload[i] == ' ' || (payload[i] >= '\t' && payload[i] <= '\r'))) ++i;
    // 64 bits leave room for one more digit: value is at most 4294967295 before each step, so ten
    // times that plus 9 cannot overflow. "4294967295" is returned as it is, and "4294967296" is
    // held at the same value.
    uint64_t value = 0;
    for (; i < length && payload[i] >= '0' && payload[i] <= '9'; ++i) {
        value = value * 10 + (payload[i] - '0');
        if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;  // saturates, as the C library's conversion does
    }
    return static_cast<uint32_t>(value);
}

bool ClientMeetingDealer::OnReceive(const uint8_t* record, uint32_t arrived) {
    MeetingHeader h;
    if (!MeetingHeader::Read(record, arrived, &h)) return false;
    // Padding after the payload is not passed on.
    const uint32_t length = static_cast<uint32_t>(MeetingHeader::kSize) + h.length;
    // Points into the caller's buffer, so an operation that keeps the data must copy it.
    const uint8_t* payload = record + MeetingHeader::kSize;
    const uint32_t p = h.length;
    MeetingListener* meetingList = meetingList_;
    MeetingListener* userList = userList_;
    // Parsing waits until a case calls this, since only some codes carry a page of ids.
    auto page = [&] { return IdListPage::Read(payload, p); };
    switch (h.code) {
        case kMeetingData:
            OnMeetingData(h.user, h.meeting, h.subType, payload, p);
            break;
        case kMainPlaceData:
            OnMainPlaceData(h.user, h.meeting, h.subType, payload, p);
            break;
        case kMeetingCreated:
        case kMeetingCreateFailed:
            // A failure changes nothing in the list, so only the operation hears of it.
            if (h.code == kMeetingCreated) Show(meetingList, record, length);
            OnCreateMeetingResult(h.user, h.meeting, h.code == kMeetingCreated);
            break;
        case kMeetingDeleted:
        case kMeetingDeleteFailed:
            if (h.code == kMeetingDeleted) Show(meetingList, record, length);
            OnDeleteMeetingResult(h.user, h.meeting, h.code == kMeetingDeleted);
            break;
        case kMeetingMediaOn:
        case kMeetingMediaOff:
            OnMediaControl(h.user, h.meeting, h.target, h.subType, h.code == kMeetingMediaOn);
            break;
        case kMeeting1011:
        case kMeeting1012:
            On1011(h.user, h.meeting, h.target, h.subType, h.code == kMeeting1011);
            break;
        case kMeetingEntered:
            // The list sees the record first, so OnEnterMeetingResult runs after the list has
            // handled the new user.
            Show(userList, record, length);
            OnEnterMeetingResult(h.user, h.meeting, true);
            break;
        case kMeetingLeft:
            Show(userList, record, length);
            OnLeaveMeetingResult(h.user, h.meeting, true);
            break;
        case kMeetingEnterFailed:
            OnEnterMeetingResult(h.user, h.meeting, false);
            break;
        case kMeetingLeaveFailed:
            OnLeaveMeetingResult(h.user, h.meeting, false);
            break;
        case kMeetingList:
            // One or the other: while a list is attached it receives the raw record and must read
            // the page itself, and OnMeetingList is not called.
            if (meetingList) {
                Show(meetingList, record, length);
            } else {
                const IdListPage ids = page();
                OnMeetingList(h.user, ids.pageCount, ids.page, ids.count, ids.ids.data());
            }
            break;
        case kMeetingUsers:
            if (userList) {
                Show(userList, record, length);
            } else {
                const IdListPage ids = page();
                OnMeetingUsers(h.user, h.meeting, ids.pageCount, ids.page, ids.count, ids.ids.data());
            }
            break;
        // The paired names lie three apart: 1026 with 1029, 1027 with 1030, 1028 with 1031. The
        // lower one of each pair passes true.
        case kMeeting1026:
        case kMeeting1029:
            On1026(h.user, h.meeting, h.code == kMeeting1026);
            break;
        case kMeeting1027:
        case kMeeting1030:
            On1027(h.user, h.meeting, h.code == kMeeting1027);
            break;
        case kMeeting1028:
        case kMeeting1031:
            On1028(h.user, h.meeting, h.code == kMeeting1028);
            break;
        case kMeetingInfoRecord:
            if (meetingList) {
                Show(meetingList, record, length);
            } else {
                const MeetingInfo info = MeetingInfo::Read(payload, p);
                // The name and description pointers last only until the call returns, so an
                // implementation must copy the texts it keeps.
                OnMeetingInfo(h.user, h.meeting, info.Chairman(), info.Created(), info.MainPlace(),
                              info.Name().c_str(), info.Description().c_str(), info.Plan());
            }
            break;
        case kMeetingAdministratorSet:
        case kMeetingAdministratorFailed:
            // The payload is decimal text rather than a binary word: the two characters "12"
            // arrive as the value 12, and an empty payload as 0.
            OnSetAdministrator(h.user, h.meeting, h.target, DecimalValue(payload, p),
                               h.code == kMeetingAdministratorSet);
            break;
        case kMeetingMainVideoSet:
        case kMeetingMainVideoFailed:
            OnSetMainVideo(h.user, h.meeting, h.target, DecimalValue(payload, p),
                           h.code == kMeetingMainVideoSet);
            break;
        case kMeeting1039:
        case kMeeting1042:
            On1039(h.user, h.meeting, h.target, DecimalValue(payload, p), h.code == kMeeting1039);
            break;
        case kMeeting1044:
        case kMeeting1045:
            On1044(h.user, h.meeting, h.target, h.code == kMeeting1044);
            break;
        case kMeeting1048:
        case kMeeting1050:
            // Meeting comes before user here, in On1049 and in OnSpeakRequest, the reverse of the
            // other operations. Both are plain 32-bit numbers, so the compiler does not notice a
            // swap.
            On1048(h.meeting, h.user, h.subType, h.code == kMeeting1048);
            break;
        case kMeeting1049:
        case kMeeting1051:
            On1049(h.meeting, h.user, h.subType, h.code == kMeeting1049);
            break;
        case kMeetingPrivateData:
            OnPrivateData(h.user, h.meeting, h.subType, payload, p);
            break;
        // Unlike the two id lists above, this page goes to its operation whether or not a list is
        // attached.
        case kMeeting1055: {
            const IdListPage ids = page();
            On1055(h.user, h.meeting, ids.pageCount, ids.page, ids.count, ids.ids.data());
            break;
        }
        // Start and stop requests have an operation each instead of sharing one with a bool; the
        // header's subtype is passed as the media kind.
        case kMeetingMediaStartRequest:
            OnMediaStartRequest(h.user, h.meeting, h.subType);
            break;
        case kMeetingMediaStopRequest:
            OnMediaStopRequest(h.user, h.meeting, h.subType);
            break;
        case kMeeting1063:
        case kMeeting1064:
            On1063(h.user, h.meeting, h.code == kMeeting1063);
            break;
        case kMeeting1066: {
            const IdListPage ids = page();
            On1066(h.user, h.meeting, ids.pageCount, ids.page, ids.count, ids.ids.data());
            break;
        }
        case kMeetingSpeakRequest:
            OnSpeakRequest(h.meeting, h.user);
            break;
        // An unknown code is ignored and still returns true, so false is left to mean a record
        // whose header was not accepted.
        default:
            break;
    }
    return true;
}
