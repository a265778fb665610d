#pragma once
// The user directory: every user of the own group the server told about, with the user's record and
// presence, and the own user's record. It watches the login channel (filled on the parser thread),
// asks for the ids of the users on line and then for each user's record, first one every 300 ms, then
// one every 10 s for ever. Every look-up copies out under the lock; the all-users list is its view.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/MmTimer.h"
#include "meeting/ListView.h"
#include "meeting/PageCollector.h"
#include "protocol/ClientLoginDealer.h"

// The refresh's periodic timer: the process's timer thread by default; tests tick one by hand.
class RefreshTimer {
public:
    virtual ~RefreshTimer() = default;
    // What every tick calls; set once, before the first start.
    virtual void SetTick(std::function<void()> tick) = 0;
    // Ticks every periodMs from now on (a running timer is replaced); false when it cannot be set. A tick
    // may stop or restart its own timer.
    virtual bool Start(uint32_t periodMs) = 0;
    // After it returns no tick runs (one in progress on another thread is waited for).
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
};

class UserDirectoryModel final : public LoginListener {
public:
    static constexpr uint32_t kFirstPassMs = 300;
    static constexpr uint32_t kCycleMs = 10000;
    static constexpr uint16_t kDefaultOwnFlags = 3;

    // One row of the list as shown: users on line first, each group by ascending id.
    struct Row {
        uint32_t user = 0;
        std::string name;        // in the record's code page
        std::string department;  // likewise
        uint32_t codePage = 936;
        bool online = false;
        uint32_t meeting = 0;
        bool operator==(const Row&) const = default;
    };

    // Requests go out through dealer (2003, 2011); the own id is the dealer's.
    explicit UserDirectoryModel(ClientLoginDealer& dealer, std::unique_ptr<RefreshTimer> timer = nullptr);
    ~UserDirectoryModel() override;

    void SetView(plat::ui::Hwnd view) { view_.Set(view); }
    ListView& View() { return view_; }

    // LoginListener: codes 2001, 2004, 2006 and 2011; others are ignored.
    void OnPacket(const LoginPacket& packet) override;

    // The outputs untouched (false) when the user is unknown.
    bool GetUserRecord(uint32_t user, UserRecord& out) const;
    bool GetUserRecord(uint32_t user, UserRecord& record, UserPresence& presence) const;
    uint16_t GetOwnFlags() const;
    // False (nothing copied) while the own id is known but its record has not come; else the own record
    // and presence (zero before they came). Either output may be null.
    bool GetOwnRecord(UserRecord* record, UserPresence* presence) const;
    uint32_t GetUserCodePage(uint32_t user) const;
    std::string GetUserEmail(uint32_t user) const;
    // The name, or the id in decimal for an unknown user.
    std::string GetUserNameText(uint32_t user) const;
    std::vector<Row> Rows() const;
    // Every known user (own group), by ascending id: what the dialogs that pick users list.
    std::vector<UserEntry> Entries() const;
    // A logout: no rows and no entries (the own record stays); the refresh stops.
    void Clear();

    // The refresh timer's tick (public for tests): asks for the record at the refresh position.
    void RefreshTick();
    // 0 while the refresh timer is stopped.
    uint32_t RefreshPeriod() const { return period_.load(); }

private:
    struct Entry {
        UserEntry data;
        bool listed = false;  // has a row
    };
    Entry* Find(uint32_t user);
    const Entry* Find(uint32_t user) const;
    void OnUserInfo(const LoginPacket& packet);
    void OnOnlinePage(const LoginPacket& packet);
    void StartRefresh(uint32_t periodMs);
    void StopRefresh();

    ClientLoginDealer& dealer_;
    ListView view_{ListView::kUserDirectory};
    mutable std::mutex lock_;
    std::vector<Entry> entries_;
    uint16_t ownFlags_ = kDefaultOwnFlags;
    uint32_t ownId_ = 0;
    UserRecord ownRecord_;
    UserPresence ownPresence_;
    PageCollector online_;
    size_t position_ = 0;
    std::mutex timerLock_;  // starts and stops of the refresh
    std::unique_ptr<RefreshTimer> timer_;
    std::atomic<uint32_t> period_{0};
};
