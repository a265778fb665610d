/*
 * Turns meeting packets into two collections guarded by one lock: rows_ holds the displayed ids in
 * order, records_ the details that look-ups by id search. A list page stores its user in
 * listOwner_, and later creation notices reuse that user to request details. Only an arriving
 * information record adds a row. Deleting a meeting removes its row but not its record, so
 * look-ups still answer for it. Requests and view notifications go out after the lock is released.
 */
#include "meeting/MeetingListModel.h"

#include <algorithm>

#include "meeting/MeetingGlobals.h"
#include "protocol/MeetingClient.h"

MeetingListModel::MeetingListModel(CMeetingClient& client) : client_(client) {}

// The caller must hold lock_, and may use the returned pointer only while holding it, since
// OnPacket and Clear change records_.
const MeetingInfo* MeetingListModel::Find(uint32_t meeting) const {
    auto it = std::find_if(records_.begin(), records_.end(),
                           [meeting](const MeetingInfo& m) { return m.Id() == meeting; });
    return it == records_.end() ? nullptr : &*it;
}

void MeetingListModel::OnPacket(const uint8_t* record, uint32_t length) {
    MeetingHeader h;
    if (!MeetingHeader::Read(record, length, &h)) return;
    const uint8_t* payload = record + MeetingHeader::kSize;
    switch (h.code) {
        case kMeetingCreated: {
            uint32_t owner = 0;
            {
                std::lock_guard<std::mutex> hold(lock_);
                owner = listOwner_;
            }
            // Until a list page has named a user there is nobody to ask for, so the notice leads
            // to no request.
            if (owner != 0) client_.RequestMeetingInfo(h.meeting, owner);
            break;
        }
        case kMeetingDeleted: {
            std::lock_guard<std::mutex> hold(lock_);
            auto it = std::find(rows_.begin(), rows_.end(), h.meeting);
            if (it == rows_.end()) return;
            rows_.erase(it);
            break;
        }
        case kMeetingList: {
            const IdListPage page = IdListPage::Read(payload, h.length);
            {
                std::lock_guard<std::mutex> hold(lock_);
                listOwner_ = h.user;
                // Only the rows are emptied; the records stay, so name, chairman and code page
                // remain available while the answers are on their way.
                rows_.clear();
            }
            for (uint32_t i = 0; i < page.count; ++i) client_.RequestMeetingInfo(page.ids[i], h.user);
            break;
        }
        case kMeetingInfoRecord: {
            MeetingInfo info = MeetingInfo::Read(payload, h.length);
            info.CorrectCodePage();
            const uint32_t meeting = info.Id();
            if (meeting != 0 && meeting == CurrentMeetingId.load())
                MeetingMode = static_cast<int32_t>(info.Plan().Mode());
            std::lock_guard<std::mutex> hold(lock_);
            // A known meeting keeps its place and a new one goes on top: with rows 7, 5 a record
            // for 9 gives 9, 7, 5, and another for 5 changes no order. The old record is replaced,
            // so an id has one record at most.
            if (std::find(rows_.begin(), rows_.end(), meeting) == rows_.end())
                rows_.insert(rows_.begin(), meeting);
            auto old = std::find_if(records_.begin(), records_.end(),
                                    [meeting](const MeetingInfo& m) { return m.Id() == meeting; });
            if (old != records_.end()) records_.erase(old);
            records_.push_back(info);
            break;
        }
        default:
            // An unhandled code returns here, so the view is not told of a change.
            return;
    }
    view_.Changed();
}

bool MeetingListModel::GetMeetingInfo(uint32_t meeting, MeetingInfo& out) const {
    std::lock_guard<std::mutex> hold(lock_);
    const MeetingInfo* m = Find(meeting);
    if (!m) return false;
    out = *m;
    return true;
}

uint32_t MeetingListModel::GetChairman(uint32_t meeting) const {
    std::lock_guard<std::mutex> hold(lock_);
    const MeetingInfo* m = Find(meeting);
    return m ? m->Chairman() : 0;
}

uint32_t MeetingListModel::GetMeetingCodePage(uint32_t meeting) const {
    std::lock_guard<std::mutex> hold(lock_);
    const MeetingInfo* m = Find(meeting);
    return m ? m->Plan().CodePage() : 936;
}

std::string MeetingListModel::GetMeetingName(uint32_t meeting) const {
    std::lock_guard<std::mutex> hold(lock_);
    const MeetingInfo* m = Find(meeting);
    return m ? std::string(m->Name()) : std::string();
}

bool MeetingListModel::IsRecordAllowed(uint32_t meeting) const {
    std::lock_guard<std::mutex> hold(lock_);
    const MeetingInfo* m = Find(meeting);
    return !m || !m->Plan().RecordingForbidden();
}

std::vector<MeetingListModel::Row> MeetingListModel::Rows() const {
    // Read before lock_ is taken, so the client is not called while the list is locked.
    const uint32_t own = client_.OwnUserId();
    std::vector<Row> rows;
    std::lock_guard<std::mutex> hold(lock_);
    for (uint32_t meeting : rows_) {
        const MeetingInfo* m = Find(meeting);
        // OnPacket adds row and record under one lock, so positions in this result agree with
        // MeetingAt while the list is unchanged.
        if (!m) continue;
        rows.push_back({meeting, m->Name(), m->Count(), m->Plan().CodePage(), m->IsRelated(own)});
    }
    return rows;
}

uint32_t MeetingListModel::MeetingAt(long row) const {
    std::lock_guard<std::mutex> hold(lock_);
    return row >= 0 && static_cast<size_t>(row) < rows_.size() ? rows_[row] : 0;
}

void MeetingListModel::Clear() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        rows_.clear();
        records_.clear();
        listOwner_ = 0;
    }
    view_.Changed();
}
