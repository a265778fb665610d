#pragma once
// The send callbacks the main window gives the tools: each turns a tool's block into meeting data of the
// tool's sub-type, under the rules of its tool, and hands it to the meeting core, which copies it before
// the callback returns. They run on whatever thread the tool calls from and take no lock.
#include <cstdint>

// What the callbacks read and where they send; the program's is over the meeting core.
class ToolSendPort {
public:
    virtual ~ToolSendPort() = default;
    // The meeting core's send of meeting data (code 100); the queue's byte total, or -1 when refused.
    virtual int SendMeetingData(uint32_t subType, uint32_t user, uint32_t meeting, uint32_t length,
                                const void* data) = 0;
    // The meeting state's own user id and current meeting id (0: not in a meeting).
    virtual uint32_t OwnUserId() const = 0;
    virtual uint32_t MeetingId() const = 0;
    // The process-wide values: the own user id as saved in the configuration, the main-place holder and
    // the meeting's mode.
    virtual uint32_t SavedUserId() const = 0;
    virtual uint32_t MainUserId() const = 0;
    virtual int32_t MeetingMode() const = 0;
};

// The port the callbacks use from now on (null: they send nothing).
void SetToolSendPort(ToolSendPort* port);
// The own user id as saved in the configuration (0 without a port).
uint32_t SavedOwnUserId();

// Tool data sub-types on the meeting channel.
enum ToolSubType : uint32_t {
    kWhiteboardData = 5,
    kBrowseData = 7,
    kDocShareData = 11,
    kPollData = 14,
    kPresentationData = 15,
    kLectureData = 19,
};
// The largest block one meeting message carries; a block of length <= 0 or longer is refused.
inline constexpr int kMaxToolBlock = 31964;

int SendWhiteboardData(const char* record, int len);
int SendBrowseData(const void* packet, int len);
int SendDocShareData(const void* packet, int len, unsigned meetingId);
// -1 for a refused block or when the core refuses the message.
int SendPollData(void* data, int len, int zero);
void SendPresentationData(const char* data, int len);
void SendLectureData(const char* data, int len);
