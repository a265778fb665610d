#pragma once
// The meeting list: every meeting the server told about, with its MeetingInfo. It watches the meeting
// channel (filled on the parser thread): a page of meeting ids asks for each meeting's information and
// empties the rows, which come back one by one as the answers arrive. Look-ups copy out under the lock;
// the meeting list control is its view.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "meeting/ListView.h"
#include "protocol/ClientMeetingDealer.h"

class CMeetingClient;

class MeetingListModel final : public MeetingListener {
public:
    // One row as shown, newest meeting on top.
    struct Row {
        uint32_t meeting = 0;
        std::string name;  // in the meeting's code page
        uint32_t count = 0;
        uint32_t codePage = 936;
        bool related = false;  // the own user chairs the meeting or is invited to it
        bool operator==(const Row&) const = default;
    };

    // Requests go out through client (1032); the own id is the client's.
    explicit MeetingListModel(CMeetingClient& client);

    void SetView(plat::ui::Hwnd view) { view_.Set(view); }
    ListView& View() { return view_; }

    // MeetingListener: codes 1002, 1005, 1020 and 1033; others are ignored.
    void OnPacket(const uint8_t* record, uint32_t length) override;

    // False, out untouched, when the meeting is not in the list.
    bool GetMeetingInfo(uint32_t meeting, MeetingInfo& out) const;
    uint32_t GetChairman(uint32_t meeting) const;
    // 936 for a meeting not in the list.
    uint32_t GetMeetingCodePage(uint32_t meeting) const;
    std::string GetMeetingName(uint32_t meeting) const;
    // True for a meeting not in the list.
    bool IsRecordAllowed(uint32_t meeting) const;
    std::vector<Row> Rows() const;
    // The id of the meeting in row, 0 when there is no such row.
    uint32_t MeetingAt(long row) const;
    // A logout: no rows and no records.
    void Clear();

private:
    const MeetingInfo* Find(uint32_t meeting) const;

    CMeetingClient& client_;
    ListView view_{ListView::kMeetingList};
    mutable std::mutex lock_;
    std::vector<MeetingInfo> records_;  // arrival order
    std::vector<uint32_t> rows_;        // the meetings shown, top first
    uint32_t listOwner_ = 0;
};
