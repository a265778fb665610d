/*
 * Connects the tools' plain function callbacks, which carry no object of ours, to the meeting core
 * through one shared port pointer. Each callback loads the pointer, checks the port, the meeting
 * and the block, then sends under its tool's sub-type. SetToolSendPort must come before the first
 * send, and a port must outlive the callbacks still using it.
 */
#include "ToolSend.h"

#include <atomic>

#include "meeting/MeetingGlobals.h"

namespace {

// Each callback loads this once and works on its local copy, so a switch to null halfway through
// cannot make it dereference null.
std::atomic<ToolSendPort*> g_port{nullptr};

// Lengths 1 to 31964 pass; 0, negative values and 31965 do not. The later casts to uint32_t
// therefore keep the value.
bool BlockFits(const void* data, int len) {
    return data && len > 0 && len <= kMaxToolBlock;
}

// Sends the block to the current meeting when there is one; false when nothing was sent.
int SendToMeeting(ToolSendPort& port, uint32_t subType, const void* data, int len) {
    return port.SendMeetingData(subType, port.OwnUserId(), port.MeetingId(), static_cast<uint32_t>(len),
                                data);
}

}  // namespace

void SetToolSendPort(ToolSendPort* port) {
    g_port = port;
}

uint32_t SavedOwnUserId() {
    ToolSendPort* port = g_port.load();
    return port ? port->SavedUserId() : 0;
}

int SendWhiteboardData(const char* record, int len) {
    ToolSendPort* port = g_port.load();
    // BlockFits also guarantees the one byte that record[0] reads below.
    if (!port || port->MeetingId() == 0 || !BlockFits(record, len)) return 0;
    // Under chairman control only the main-place holder clears or switches pages for everybody.
    const bool pageCommand = record[0] == '"' || record[0] == '$';
    if (pageCommand && port->SavedUserId() != port->MainUserId() &&
        port->MeetingMode() == kMeetingModeChairControl)
        return 0;
    SendToMeeting(*port, kWhiteboardData, record, len);
    return 0;
}

int SendBrowseData(const void* packet, int len) {
    ToolSendPort* port = g_port.load();
    if (port && port->MeetingId() != 0 && BlockFits(packet, len))
        SendToMeeting(*port, kBrowseData, packet, len);
    return 0;
}

int SendDocShareData(const void* packet, int len, unsigned meetingId) {
    ToolSendPort* port = g_port.load();
    // Here the tool names the meeting itself, so its id is tested and sent instead of the port's
    // current one.
    if (port && meetingId != 0 && BlockFits(packet, len))
        port->SendMeetingData(kDocShareData, port->OwnUserId(), meetingId, static_cast<uint32_t>(len),
                              packet);
    return 0;
}

int SendPollData(void* data, int len, int /*zero*/) {
    ToolSendPort* port = g_port.load();
    if (!port || port->MeetingId() == 0) return 0;
    // Outside a meeting the result is 0 even for a bad block; only within one is a bad block
    // reported as -1.
    if (!BlockFits(data, len)) return -1;
    return SendToMeeting(*port, kPollData, data, len);
}

void SendPresentationData(const char* data, int len) {
    ToolSendPort* port = g_port.load();
    if (port && port->MeetingId() != 0 && BlockFits(data, len))
        SendToMeeting(*port, kPresentationData, data, len);
}

void SendLectureData(const char* data, int len) {
    ToolSendPort* port = g_port.load();
    if (port && port->MeetingId() != 0 && BlockFits(data, len)) SendToMeeting(*port, kLectureData, data, len);
}
