#pragma once
// CMeetingListCtrl: the meetings of the server as the meeting list model holds them, newest on top:
// the id, "name(count)" in the meeting's code page, and a check mark when the own user chairs the
// meeting or is invited to it.
#include "lists/ModelListCtrl.h"
#include "meeting/MeetingListModel.h"

class CMeetingListCtrl : public CModelListCtrl {
public:
    static constexpr int kControlId = 1009;
    CMeetingListCtrl(wxWindow* parent, MeetingListModel& model);
    // The meeting shown in a row; 0 for none.
    uint32_t MeetingAt(long row) const { return row >= 0 ? IdAt(row) : 0; }
    // -1 when the meeting has no row.
    long FindRow(uint32_t meeting) const { return FindItem(-1, std::to_string(meeting)); }

private:
    void Fill() override;
    MeetingListModel& model_;
};
