/*
 * Turns each record a dispatcher delivers into reads of the memory it was handed. The two dealer
 * bases call the overrides, which pass buffers to Touch and id arrays to Ids, or add up the sizes
 * of the texts they build; the nested listeners pass their packets to the same Touch. The
 * user-list listeners are attached on construction, while the meeting-list listener waits for
 * AttachMeetingListener, so a target can run its input both ways.
 */
#pragma once
// A protocol dealer for the fuzz targets of the login and meeting dispatchers: it sends nothing and reads
// every byte each operation and listener is handed, so that a pointer or length that reaches beyond the
// received record shows up under the address sanitizer.
#include <cstdint>
#include <cstring>
#include <string>

#include "protocol/ClientLoginDealer.h"
#include "protocol/ClientMeetingDealer.h"

class ProtocolDealerProbe : public ClientLoginDealer, public ClientMeetingDealer {
public:
    ProtocolDealerProbe() {
        // Attached in the body, not through the base constructors: the bases are built first, when
        // the listener members do not exist yet.
        ClientLoginDealer::AttachUserList(&loginList_);
        ClientMeetingDealer::AttachUserList(&meetingList_);
    }
    // The same probe object serves as user list and meeting list, since its OnPacket reads any
    // record alike.
    void AttachMeetingListener() { AttachMeetingList(&meetingList_); }

    int Send(uint32_t, const void* data, uint32_t length, int32_t) override { return Touch(data, length), 0; }
    void OnLoginResult(bool, uint32_t reason) override { sum_ += reason; }
    void OnLogout(bool own) override { sum_ += own; }
    void OnUserInfo(uint32_t, const UserRecord& record, const UserPresence& presence) override {
        sum_ += record.Name().size() + record.Remark().size() + record.CodePage() + presence.Meeting();
    }
    void OnOnlineUsers(uint32_t, const IdListPage& page, uint32_t) override {
        // The bound is the page's own count, not the size of its ids, so a count larger than the
        // page can hold reads past it.
        Ids(page.ids.data(), page.count);
    }
    void OnUserMessage(uint32_t, const uint8_t* data, uint32_t length) override { Touch(data, length); }
    void On2026(const std::string& text) override { sum_ += text.size(); }
    int OnMeetingData(uint32_t, uint32_t, uint32_t, const uint8_t* data, uint32_t length) override {
        return Touch(data, length), 0;
    }
    int OnMainPlaceData(uint32_t, uint32_t, uint32_t, const uint8_t* data, uint32_t length) override {
        return Touch(data, length), 0;
    }
    void OnPrivateData(uint32_t, uint32_t, uint32_t, const uint8_t* data, uint32_t length) override {
        Touch(data, length);
    }
    void OnMeetingInfo(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const char* name,
                       const char* description, const MeetingPlan& plan) override {
        // strlen runs to the terminator, so both texts must be non-null and end inside their
        // buffers.
        sum_ += std::strlen(name) + std::strlen(description) + plan.Speakers().size() + plan.CodePage();
    }
    void OnMeetingList(uint32_t, uint32_t, uint32_t, uint32_t count, const uint32_t* ids) override {
        Ids(ids, count);
    }
    void OnMeetingUsers(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t count,
                        const uint32_t* ids) override {
        Ids(ids, count);
    }
    void On1066(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t count, const uint32_t* ids) override {
        Ids(ids, count);
    }

    uint64_t Sum() const { return sum_; }

private:
    class LoginProbe : public LoginListener {
    public:
        explicit LoginProbe(ProtocolDealerProbe& owner) : owner_(owner) {}
        // Reads the packet's full fixed size, however short the received record was.
        void OnPacket(const LoginPacket& p) override { owner_.Touch(p.data(), LoginPacket::kSize); }

    private:
        ProtocolDealerProbe& owner_;
    };
    class MeetingProbe : public MeetingListener {
    public:
        explicit MeetingProbe(ProtocolDealerProbe& owner) : owner_(owner) {}
        void OnPacket(const uint8_t* record, uint32_t length) override { owner_.Touch(record, length); }

    private:
        ProtocolDealerProbe& owner_;
    };

    // A length of 0 reads nothing, so a null pointer is fine with it.
    void Touch(const void* data, uint32_t length) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (uint32_t i = 0; i < length; ++i) sum_ += p[i];
    }
    // The count is in ids, not bytes: a count of 3 reads 12 bytes.
    void Ids(const uint32_t* ids, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) sum_ += ids[i];
    }

    uint64_t sum_ = 0;
    LoginProbe loginList_{*this};
    MeetingProbe meetingList_{*this};
};
