/*
 * Keeps a table of users up to date from login packets and answers look-ups from it. An accepted
 * own login asks for the list of ids; its pages are collected, and once they are complete a timer
 * walks the ids and requests one record per tick, whose replies fill the table. lock_ guards the
 * table, the id list and the walk position, while timerLock_ guards starting and stopping the
 * timer. Stopping waits for a running tick and the tick takes lock_, so the refresh must not be
 * stopped while lock_ is held.
 */
#include "meeting/UserDirectoryModel.h"

#include <algorithm>

namespace {

class MmRefreshTimer final : public RefreshTimer {
public:
    void SetTick(std::function<void()> tick) override { tick_ = std::move(tick); }
    bool Start(uint32_t periodMs) override {
        return timer_.Start(periodMs, &MmRefreshTimer::Tick, this) == 0;
    }
    void Stop() override { timer_.Stop(); }
    bool IsRunning() const override { return timer_.IsRunning(); }

private:
    // The timer takes a plain function and a context pointer, so the object travels as self. tick_
    // is called without a test, so SetTick has to come before Start.
    static void Tick(uint32_t, MmTimer*, void* self) { static_cast<MmRefreshTimer*>(self)->tick_(); }
    std::function<void()> tick_;
    MmTimer timer_;
};

}  // namespace

UserDirectoryModel::UserDirectoryModel(ClientLoginDealer& dealer, std::unique_ptr<RefreshTimer> timer)
    : dealer_(dealer), timer_(timer ? std::move(timer) : std::make_unique<MmRefreshTimer>()) {
    timer_->SetTick([this] { RefreshTick(); });
}

// Stopping waits for a tick in progress, so none can use the members while they are destroyed.
UserDirectoryModel::~UserDirectoryModel() {
    StopRefresh();
}

// The caller holds lock_ and keeps it while using the result: the pointer leads into entries_, and
// adding or clearing entries can invalidate it.
UserDirectoryModel::Entry* UserDirectoryModel::Find(uint32_t user) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [user](const Entry& e) { return e.data.user == user; });
    return it == entries_.end() ? nullptr : &*it;
}

const UserDirectoryModel::Entry* UserDirectoryModel::Find(uint32_t user) const {
    return const_cast<UserDirectoryModel*>(this)->Find(user);
}

void UserDirectoryModel::OnPacket(const LoginPacket& packet) {
    const uint32_t own = dealer_.OwnUserId();
    switch (packet.Code()) {
        case kLoginAccepted:
            if (packet.User() == own) {
                // The refresh reads the id list; it is stopped before the list is asked for again.
                StopRefresh();
                dealer_.RequestOnlineUsers();
            }
            dealer_.RequestUserInfo(packet.User());
            break;
        case kLoginLoggedOut:
            if (packet.User() == own) {
                {
                    std::lock_guard<std::mutex> hold(lock_);
                    // Entries are only hidden, not removed: Rows skips them while look-ups by id
                    // still find them. A later user info packet lists its user again.
                    for (Entry& e : entries_) e.listed = false;
                }
                view_.Changed();
            }
            dealer_.RequestUserInfo(packet.User());
            break;
        case kLoginUserInfo:
            OnUserInfo(packet);
            break;
        case kLoginOnlineUsers:
            OnOnlinePage(packet);
            break;
        default:
            break;
    }
}

void UserDirectoryModel::OnUserInfo(const LoginPacket& packet) {
    const UserEntry info = packet.UserInfo();
    const uint32_t user = info.user;
    // Id 0 means "none" both in ownId_ and in RefreshTick, so it must not get an entry.
    if (user == 0) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The own record is stored before the others are compared with it, since its group decides
        // who is let in; the comparison applies only once ownId_ is set.
        if (user == dealer_.OwnUserId()) {
            ownFlags_ = info.record.FlagsWord();
            ownId_ = user;
            ownRecord_ = info.record;
            ownPresence_ = info.presence;
        } else if (ownId_ != 0 && ownRecord_.Group() != info.record.Group()) {
            return;  // another group: never listed
        }
        Entry* entry = Find(user);
        if (!entry) entry = &entries_.emplace_back();
        entry->data = info;
        entry->listed = true;
    }
    view_.Changed();
}

void UserDirectoryModel::OnOnlinePage(const LoginPacket& packet) {
    const IdListPage page = packet.OnlinePage();
    bool complete = false;
    bool cleared = false;
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (online_.IsNewList(packet.Argument2())) {
            // lock_ is released here because StopRefresh waits for a running tick, which may
            // itself be waiting for lock_; keeping it would deadlock.
            hold.unlock();
            StopRefresh();
            hold.lock();
            online_.Start(packet.Argument2(), page.pageCount);
            entries_.clear();
            cleared = true;
        }
        complete = online_.Add(page);
        // Set before the timer starts below, so the first pass begins at the first id.
        if (complete) position_ = 0;
    }
    if (cleared) view_.Changed();
    if (complete) StartRefresh(kFirstPassMs);
}

void UserDirectoryModel::StartRefresh(uint32_t periodMs) {
    std::lock_guard<std::mutex> hold(timerLock_);
    timer_->Stop();
    // A failed start leaves period_ at 0, so RefreshPeriod reports the refresh as stopped.
    period_ = timer_->Start(periodMs) ? periodMs : 0;
}

void UserDirectoryModel::StopRefresh() {
    std::lock_guard<std::mutex> hold(timerLock_);
    timer_->Stop();
    period_ = 0;
}

// Takes the next id under lock_ and sends the request after releasing it. With three ids, ticks
// one to three ask for each in turn; the fourth finds position_ at 3, goes back to 0, asks for the
// first id again and changes the period from 300 ms to 10 s. With an empty list user stays 0 and
// nothing is requested.
void UserDirectoryModel::RefreshTick() {
    uint32_t user = 0;
    bool wrapped = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        const std::vector<uint32_t>& ids = online_.Ids();
        if (position_ >= ids.size()) {
            position_ = 0;
            wrapped = true;
        }
        if (position_ < ids.size()) user = ids[position_++];
    }
    // After the first pass one user every 10 s, round and round.
    // A stop or start under way on another thread wins (it waits for this tick while holding the lock).
    if (wrapped && period_.load() != kCycleMs) {
        std::unique_lock<std::mutex> hold(timerLock_, std::try_to_lock);
        // A timer that is already stopped stays stopped, so a tick does not revive a refresh that
        // was ended.
        if (hold.owns_lock() && timer_->IsRunning()) {
            timer_->Stop();
            period_ = timer_->Start(kCycleMs) ? kCycleMs : 0;
        }
    }
    if (user != 0) dealer_.RequestUserInfo(user);
}

bool UserDirectoryModel::GetUserRecord(uint32_t user, UserRecord& out) const {
    std::lock_guard<std::mutex> hold(lock_);
    const Entry* e = Find(user);
    if (!e) return false;
    out = e->data.record;
    return true;
}

bool UserDirectoryModel::GetUserRecord(uint32_t user, UserRecord& record, UserPresence& presence) const {
    std::lock_guard<std::mutex> hold(lock_);
    const Entry* e = Find(user);
    if (!e) return false;
    record = e->data.record;
    presence = e->data.presence;
    return true;
}

// Gives kDefaultOwnFlags until the own record has arrived.
uint16_t UserDirectoryModel::GetOwnFlags() const {
    std::lock_guard<std::mutex> hold(lock_);
    return ownFlags_;
}

bool UserDirectoryModel::GetOwnRecord(UserRecord* record, UserPresence* presence) const {
    std::lock_guard<std::mutex> hold(lock_);
    if (dealer_.OwnUserId() != 0 && ownId_ == 0) return false;
    if (record) *record = ownRecord_;
    if (presence) *presence = ownPresence_;
    return true;
}

uint32_t UserDirectoryModel::GetUserCodePage(uint32_t user) const {
    std::lock_guard<std::mutex> hold(lock_);
    const Entry* e = Find(user);
    return e ? e->data.record.CodePage() : 936;
}

std::string UserDirectoryModel::GetUserEmail(uint32_t user) const {
    std::lock_guard<std::mutex> hold(lock_);
    const Entry* e = Find(user);
    return e ? e->data.record.Email() : std::string();
}

std::string UserDirectoryModel::GetUserNameText(uint32_t user) const {
    std::lock_guard<std::mutex> hold(lock_);
    const Entry* e = Find(user);
    return e ? e->data.record.Name() : std::to_string(user);
}

std::vector<UserDirectoryModel::Row> UserDirectoryModel::Rows() const {
    std::vector<Row> rows;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (const Entry& e : entries_) {
            if (!e.listed) continue;
            const UserRecord& r = e.data.record;
            rows.push_back({e.data.user, r.Name(), r.Department(), r.CodePage(), e.data.presence.Online(),
                            e.data.presence.Meeting()});
        }
    }
    // Sorted after lock_ is released, on the copies. Users 3 (off line), 7 and 5 (both on line)
    // come out as 5, 7, 3.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.online != b.online) return a.online;
        return a.user < b.user;
    });
    return rows;
}

std::vector<UserEntry> UserDirectoryModel::Entries() const {
    std::vector<UserEntry> out;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Unlike Rows, this includes entries that are not listed, such as those hidden by an own
        // logout.
        for (const Entry& e : entries_) out.push_back(e.data);
    }
    std::sort(out.begin(), out.end(), [](const UserEntry& a, const UserEntry& b) { return a.user < b.user; });
    return out;
}

void UserDirectoryModel::Clear() {
    // Comes before lock_ is taken, for the same reason as in OnOnlinePage. ownId_ and ownRecord_
    // are kept, so OnUserInfo goes on comparing groups with them.
    StopRefresh();
    {
        std::lock_guard<std::mutex> hold(lock_);
        entries_.clear();
        online_.Reset();
        position_ = 0;
    }
    view_.Changed();
}
