/*
 * Builds the member list from two packet streams and keeps three collections under one lock:
 * members_ has the ids the meeting channel reported, entries_ their records, rows_ what the view
 * shows. An id has to be in members_ before its record is accepted, so an entry or a list page
 * comes first, the request for the record follows, and the answer fills entry and row. Requests,
 * posted messages and view notices go out after lock_ is released, because it is not recursive.
 * Replayed events skip this path and touch rows_ alone.
 */
#include "meeting/MeetingUserListModel.h"

#include <algorithm>

#include "meeting/MeetingGlobals.h"
#include "protocol/CoreMessages.h"
#include "protocol/MeetingClient.h"

MeetingUserListModel::MeetingUserListModel(CMeetingClient& client, const FloorHolders& floor)
    : client_(client), floor_(floor) {}

// The caller must hold lock_. The pointer leads into entries_ and is invalid after an insert or
// erase there, so callers copy what they need before they unlock.
const UserEntry* MeetingUserListModel::Find(uint32_t user) const {
    auto it =
        std::find_if(entries_.begin(), entries_.end(), [user](const UserEntry& e) { return e.user == user; });
    return it == entries_.end() ? nullptr : &*it;
}

MeetingUserListModel::State MeetingUserListModel::StateOf(uint32_t user, int32_t sharing) const {
    // Sharing wins over the floor: a user with sharing value 5 who also holds the floor is
    // kSharedConnected. The floor and the main place are looked at only for -1, and only under
    // chairman control.
    if (sharing == 0) return State::kShared;
    if (sharing != -1) return State::kSharedConnected;
    if (MeetingMode.load() == kMeetingModeChairControl &&
        (floor_.Contains(user) || MainUserId.load() == user))
        return State::kSpeaking;
    return State::kUnshared;
}

void MeetingUserListModel::OnPacket(const uint8_t* record, uint32_t length) {
    MeetingHeader h;
    if (!MeetingHeader::Read(record, length, &h)) return;
    switch (h.code) {
        case kMeetingEntered:
            // When user and target are the same, the whole member list is requested; otherwise one
            // more user has come in and only that record is asked for.
            if (h.user == h.target) {
                client_.RequestMeetingUsers(h.user, h.meeting);
            } else {
                {
                    std::lock_guard<std::mutex> hold(lock_);
                    // The id has to be stored before the request goes out, since OnUserInfo drops
                    // a record whose user is not in members_.
                    members_.push_back(h.user);
                }
                client_.RequestUserInfo(h.user);
            }
            return;
        case kMeetingLeft: {
            std::lock_guard<std::mutex> hold(lock_);
            if (h.user == h.target) {
                // Out of the meeting, nobody is a member any more: a record that comes later (a late
                // answer, a periodic one) must not bring a row back. The records stay until the next list.
                rows_.clear();
                members_.clear();
            } else {
                auto row =
                    std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.user == h.user; });
                if (row != rows_.end()) rows_.erase(row);
                // Entry and member id go along with the row, so a record that arrives after the
                // leave cannot bring the user back.
                std::erase_if(entries_, [&](const UserEntry& e) { return e.user == h.user; });
                auto id = std::find(members_.begin(), members_.end(), h.user);
                if (id != members_.end()) members_.erase(id);
            }
            break;
        }
        case kMeetingUsers: {
            const IdListPage page = IdListPage::Read(record + MeetingHeader::kSize, h.length);
            std::vector<uint32_t> ask;
            {
                std::lock_guard<std::mutex> hold(lock_);
                // The header's reserved field carries the list's serial. The first page with
                // another serial empties all three collections, and rows come back one by one as
                // the records are answered.
                if (pages_.IsNewList(h.reserved)) {
                    pages_.Start(h.reserved, page.pageCount);
                    members_.clear();
                    entries_.clear();
                    rows_.clear();
                }
                // Taken before Add so that only this page's ids are appended to members_: with 200
                // ids in and a page of 50, positions 200 to 249 are copied. A repeated page adds
                // no ids, so nothing is copied.
                const size_t before = pages_.Ids().size();
                const bool complete = pages_.Add(page);
                members_.insert(members_.end(), pages_.Ids().begin() + static_cast<long>(before),
                                pages_.Ids().end());
                // Records are requested only once the last page is in. Copying members_ rather
                // than the collected ids also covers users who entered while the pages were
                // arriving.
                if (complete) ask = members_;
            }
            view_.Changed();
            for (uint32_t user : ask) client_.RequestUserInfo(user);
            return;
        }
        default:
            return;
    }
    view_.Changed();
}

void MeetingUserListModel::OnPacket(const LoginPacket& packet) {
    if (packet.Code() == kLoginLoggedOut && packet.User() == client_.OwnUserId()) {
        ClearRows();
    } else if (packet.Code() == kLoginUserInfo) {
        OnUserInfo(packet);
    }
}

void MeetingUserListModel::OnUserInfo(const LoginPacket& packet) {
    const UserEntry info = packet.UserInfo();
    const uint32_t user = info.user;
    if (user == 0) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The login channel's records are not limited to this meeting, so a user who is not a
        // member is ignored here.
        if (std::find(members_.begin(), members_.end(), user) == members_.end()) return;
        auto entry = std::find_if(entries_.begin(), entries_.end(),
                                  [user](const UserEntry& e) { return e.user == user; });
        // A new user gets an empty entry at the end, which the next statement fills; a known
        // user's entry is overwritten in place.
        if (entry == entries_.end()) entry = entries_.insert(entries_.end(), UserEntry{});
        *entry = info;
        // The state is worked out afresh, so a speaking cell stays speaking only if StateOf still
        // finds the user on the floor or in the main place.
        const Row row{user, info.record.Name(), info.record.CodePage(),
                      StateOf(user, info.presence.Sharing())};
        auto shown =
            std::find_if(rows_.begin(), rows_.end(), [user](const Row& r) { return r.user == user; });
        // Replacing the row in place keeps its position in the list when a record is sent again.
        if (shown != rows_.end()) {
            *shown = row;
        } else {
            rows_.push_back(row);
        }
    }
    view_.Changed();
    // The own record updates the list but sends neither of the messages below.
    if (user == client_.OwnUserId()) return;
    if (mainWindow_.load() != 0)
        plat::ui::PostMessage(plat::ui::Hwnd{mainWindow_.load()}, WM_MEMBERRECORD, user, 0);
    if (userPage_.load() != 0)
        plat::ui::PostMessage(plat::ui::Hwnd{userPage_.load()}, WM_OPENUSERVIDEO, user, 0);
}

void MeetingUserListModel::UpdateUserState(uint32_t user, int on) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        const UserEntry* entry = Find(user);
        // A row added by a replayed event may have no entry; it is treated as sharing nothing.
        const int32_t sharing = entry ? entry->presence.Sharing() : -1;
        auto row = std::find_if(rows_.begin(), rows_.end(), [user](const Row& r) { return r.user == user; });
        if (row == rows_.end()) return;
        if (on) {
            // A sharing state is not covered by speaking, and outside chairman control the floor
            // is not shown. The row is unchanged, so the view is not told.
            if (sharing != -1 || MeetingMode.load() != kMeetingModeChairControl) return;
            row->state = State::kSpeaking;
        } else {
            // Chosen from the sharing value alone: StateOf could answer speaking again while
            // floor_ still lists the user or the user is MainUserId. The meeting mode is not
            // checked, so a speaking cell can be cleared after the mode has changed.
            row->state = sharing == -1  ? State::kUnshared
                         : sharing == 0 ? State::kShared
                                        : State::kSharedConnected;
        }
    }
    view_.Changed();
}

void MeetingUserListModel::GetUsers(std::vector<RecordedUser>& out) const {
    std::lock_guard<std::mutex> hold(lock_);
    out.clear();
    for (const Row& row : rows_) {
        RecordedUser u;
        u.user = row.user;
        // The length copied is that of the recorded form, so the entry's record must be at least
        // that long.
        if (const UserEntry* e = Find(row.user))
            std::copy_n(e->record.data(), u.record.size(), u.record.begin());
        out.push_back(u);
    }
}

bool MeetingUserListModel::GetUserRecord(uint32_t user, UserRecord& record, UserPresence& presence) const {
    std::lock_guard<std::mutex> hold(lock_);
    const UserEntry* e = Find(user);
    if (!e) return false;
    record = e->record;
    presence = e->presence;
    return true;
}

bool MeetingUserListModel::HasUser(uint32_t user) const {
    std::lock_guard<std::mutex> hold(lock_);
    return Find(user) != nullptr;
}

int32_t MeetingUserListModel::GetSharingState(uint32_t user) const {
    std::lock_guard<std::mutex> hold(lock_);
    const UserEntry* e = Find(user);
    return e ? e->presence.Sharing() : -1;
}

void MeetingUserListModel::ApplyUserEvent(uint32_t code, const UserRecord& record) {
    const uint32_t user = record.UserId();
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (code == kEventUserEntered) {
            // Neither entries_ nor members_ is filled, so HasUser and GetUserRecord do not find a
            // user known only from a replay.
            rows_.push_back({user, record.Name(), record.CodePage(), State::kUnshared});
        } else if (code == kEventUserLeft) {
            auto row =
                std::find_if(rows_.begin(), rows_.end(), [user](const Row& r) { return r.user == user; });
            if (row == rows_.end()) return;
            rows_.erase(row);
        } else {
            return;
        }
    }
    view_.Changed();
}

std::vector<MeetingUserListModel::Row> MeetingUserListModel::Rows() const {
    std::lock_guard<std::mutex> hold(lock_);
    return rows_;
}

void MeetingUserListModel::ClearRows() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        rows_.clear();
    }
    view_.Changed();
}
