#pragma once
// The protocol half of the poll client: user and meeting context, the request writers and the poll store.
// A received packet is checked on the receiving thread and a copy is handed to the window's thread, where
// it is handled (store, follow-up requests, notices) in arrival order; the receiver never waits.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Ballotix.h"
#include "PollPackets.h"
#include "PollRecord.h"

namespace ballot {

// What the window learns from handled packets (on its own thread).
class PollNotices {
public:
    virtual void OnPollResult(uint32_t pollId) = 0;
    virtual void OnTimeError() = 0;

protected:
    ~PollNotices() = default;
};

// Message number under which a checked packet reaches the handling thread (its copy as the payload).
inline constexpr uint32_t kMsgPollPacket = plat::ui::WM_APP + 0x140;

class PollClientCore {
public:
    PollClientCore();
    ~PollClientCore();
    PollClientCore(const PollClientCore&) = delete;
    PollClientCore& operator=(const PollClientCore&) = delete;

    // The target whose thread handles packets, and who hears of them.
    void Attach(plat::ui::Hwnd target, PollNotices* notices);

    void SetSendFunc(PollSendFunc func) { send_ = func; }
    void SetUser(int user, bool isChair);
    // Any thread. 0 when the packet was accepted, -1 when dropped.
    int OnReceive(const void* data, unsigned len, int userId);
    // Handling thread: the meeting's polls are forgotten and asked for again.
    void EnterMeeting(int meeting);

    // Handling thread: one checked packet.
    void HandlePacket(std::span<const uint8_t> packet);

    void SendLaunch(const LaunchFields& fields);
    void SendVote(uint32_t pollId, std::span<const int32_t> indices);
    void SendDelete(int32_t creator, uint32_t pollId);

    int32_t UserId() const { return user_; }
    bool IsChair() const { return chair_; }
    int32_t MeetingId() const { return meeting_; }
    PollStore& Store() { return store_; }
    const PollStore& Store() const { return store_; }

private:
    void Send(const Packet& packet);

    PollSendFunc send_ = nullptr;
    std::atomic<int32_t> user_{0};
    std::atomic<bool> chair_{false};
    std::atomic<int32_t> meeting_{0};
    plat::ui::Hwnd target_{};
    PollNotices* notices_ = nullptr;
    PollStore store_;
};

}  // namespace ballot
