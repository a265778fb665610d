#pragma once
// The meeting half of the protocol layer: dispatches the received records of the meeting channel
// (channel 1) to its operations and to two attached list controls (MeetingListener). The builders that
// send meeting records belong to CMeetingClient.
#include <atomic>
#include <cstdint>

#include "protocol/MeetingHeader.h"
#include "protocol/MeetingRecords.h"

class ClientMeetingDealer;

// A list control that sees the received meeting records it is attached for.
class MeetingListener {
public:
    virtual ~MeetingListener() = default;
    // The whole record, header and payload, valid during the call (parser thread, under the dispatch lock).
    virtual void OnPacket(const uint8_t* record, uint32_t length) = 0;

    ClientMeetingDealer* MeetingDealer() const { return meetingDealer_; }
    void SetMeetingDealer(ClientMeetingDealer* dealer) { meetingDealer_ = dealer; }

private:
    ClientMeetingDealer* meetingDealer_ = nullptr;
};

class ClientMeetingDealer {
public:
    static constexpr uint32_t kChannel = 1;

    ClientMeetingDealer() = default;
    ClientMeetingDealer(const ClientMeetingDealer&) = delete;
    ClientMeetingDealer& operator=(const ClientMeetingDealer&) = delete;

    // Operations, in slot order; user, meeting and target are the received header's fields, data pointers
    // are valid during the call. The defaults do nothing.
    virtual int Send(uint32_t channel, const void* data, uint32_t length, int32_t priority) = 0;
    virtual void OnCreateMeetingResult(uint32_t /*user*/, uint32_t /*meeting*/, bool /*ok*/) {}
    virtual void OnDeleteMeetingResult(uint32_t /*user*/, uint32_t /*meeting*/, bool /*ok*/) {}
    virtual void OnEnterMeetingResult(uint32_t /*user*/, uint32_t /*meeting*/, bool /*ok*/) {}
    virtual void OnLeaveMeetingResult(uint32_t /*user*/, uint32_t /*meeting*/, bool /*ok*/) {}
    virtual void OnMediaControl(uint32_t /*user*/, uint32_t /*meeting*/, uint32_t /*target*/,
                                uint32_t /*kind*/, bool /*on*/) {}
    virtual void On1011(uint32_t /*user*/, uint32_t /*meeting*/, uint32_t /*target*/, uint32_t /*kind*/,
                        bool /*on*/) {}
    // Also reached from the UDP media path (outside the dispatch lock) with subType 100 or 101 and the
    // whole datagram, its UdpMediaHeader first.
    virtual int OnMeetingData(uint32_t /*user*/, uint32_t /*meeting*/, uint32_t /*subType*/,
                              const uint8_t* /*data*/, uint32_t /*length*/) {
        return 0;
    }
    virtual int OnMainPlaceData(uint32_t /*user*/, uint32_t /*meeting*/, uint32_t /*subType*/,
                                const uint8_t* /*data*/, uint32_t /*length*/) {
        return 0;
    }
    virtual void OnPrivateData(uint32_t /*user*/, uint32_t /*meeting*/, uint32_t /*subCode*/,
                               const uint8_t* /*data*/, uint32_t /*length*/) {}
    virtual void On1026(uint32_t /*user*/, uint32_t /*meeting*/, bool /*on*/) {}
    virtual void On1027(uint32_t /*user*/, uint32_t /*meeting*/, bool /*on*/) {}
    virtual void On1028(uint32_t /*user*/, uint32_t /*meeting*/, bool /*on*/) {}
    virtual void On1063(uint32_t /*user*/, uint32_t /*meeting*/, bool /*on*/) {}
    // name and description end within their fields of a copy of the received MeetingInfo.
    virtual void OnMeetingInfo(uint32_t /*user*/, uint32_t /*meeting*/, uint32_t /*chairman*/,
                               uint32_t /*created*/, uint32_t /*mainPlace*/, const char* /*name*/,
                               const char* /*description*/, const MeetingPlan& /*plan*/) {}
    virtual void OnSetAdministrator(uint32_t /*user*/, uint32_t /*meeting*/, uint32_t /*target*/,
                                    uint32_t /*value*/, bool /*ok*/) {}
    virtual void OnSetMainVideo(uint32_t /*user*/, uint32_t /*meeting*/, uint32_t /*target*/,
                                uint32_t /*value*/, bool /*ok*/) {}
    virtual void On1039(uint32_t /*user*/, uint32_t /*meeting*/, uint32_t /*target*/, uint32_t /*value*/,
                        bool /*ok*/) {}
    virtual void On1044(uint32_t /*user*/, uint32_t /*meeting*/, uint32_t /*target*/, bool /*ok*/) {}
    // ids holds count (at most 200) entries.
    virtual void OnMeetingList(uint32_t /*user*/, uint32_t /*pageCount*/, uint32_t /*page*/,
                               uint32_t /*count*/, const uint32_t* /*ids*/) {}
    virtual void OnMeetingUsers(uint32_t /*user*/, uint32_t /*meeting*/, uint32_t /*pageCount*/,
                                uint32_t /*page*/, uint32_t /*count*/, const uint32_t* /*ids*/) {}
    virtual void On1055(uint32_t /*user*/, uint32_t /*meeting*/, uint32_t /*pageCount*/, uint32_t /*page*/,
                        uint32_t /*count*/, const uint32_t* /*ids*/) {}
    virtual void OnMediaStartRequest(uint32_t /*user*/, uint32_t /*meeting*/, uint32_t /*kind*/) {}
    virtual void OnMediaStopRequest(uint32_t /*user*/, uint32_t /*meeting*/, uint32_t /*kind*/) {}
    virtual void On1048(uint32_t /*meeting*/, uint32_t /*user*/, uint32_t /*code*/, bool /*on*/) {}
    virtual void On1049(uint32_t /*meeting*/, uint32_t /*user*/, uint32_t /*code*/, bool /*on*/) {}
    virtual void On1066(uint32_t /*user*/, uint32_t /*meeting*/, uint32_t /*pageCount*/, uint32_t /*page*/,
                        uint32_t /*count*/, const uint32_t* /*ids*/) {}
    virtual void OnSpeakRequest(uint32_t /*meeting*/, uint32_t /*user*/) {}
    virtual ~ClientMeetingDealer() = default;

    // The meeting list (first slot) and the meeting user list (second); not owned.
    void AttachMeetingList(MeetingListener* listener);
    void AttachUserList(MeetingListener* listener);

    // The dispatcher: one received record (a frame's payload). False, and nothing done, when the record
    // is longer than MeetingHeader::kMaxRecord, shorter than its header, or its payload length differs
    // from the bytes that arrived.
    bool OnReceive(const uint8_t* record, uint32_t length);

    // The payload read as unsigned decimal text: leading white space skipped, reading stops at the first
    // non-digit or the end of the payload; 0 when there is no digit.
    static uint32_t DecimalValue(const uint8_t* payload, uint32_t length);

private:
    static void Show(MeetingListener* listener, const uint8_t* record, uint32_t length) {
        if (listener) listener->OnPacket(record, length);
    }

    std::atomic<MeetingListener*> meetingList_{nullptr};
    std::atomic<MeetingListener*> userList_{nullptr};
};
