#pragma once
// CUserListCtrl: the members of the current meeting as the meeting user list model holds them, in
// arrival order: the id, the name in the user's code page, and the sharing or floor state.
#include "lists/ModelListCtrl.h"
#include "meeting/MeetingUserListModel.h"

class CUserListCtrl : public CModelListCtrl {
public:
    static constexpr int kControlId = 1010;
    CUserListCtrl(wxWindow* parent, MeetingUserListModel& model);
    uint32_t UserAt(long row) const { return row >= 0 ? IdAt(row) : 0; }
    // [others] "Unshared", "Shared", "SharedConnected" or "Speaking".
    static std::string StateText(MeetingUserListModel::State state);

private:
    void Fill() override;
    MeetingUserListModel& model_;
};
