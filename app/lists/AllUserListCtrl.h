#pragma once
// CAllUserListCtrl: every user of the own group as the user directory holds them, users on line first:
// the id, the name and department in the user's code page, and the state (off line, on line, or in
// which meeting) with its image.
#include "lists/ModelListCtrl.h"
#include "meeting/UserDirectoryModel.h"

class CAllUserListCtrl : public CModelListCtrl {
public:
    static constexpr int kControlId = 1044;
    CAllUserListCtrl(wxWindow* parent, UserDirectoryModel& model);
    uint32_t UserAt(long row) const { return row >= 0 ? IdAt(row) : 0; }
    // The state text of a row: [common] "OffLine", "OnLine", or "Meet" then "(ID:n)".
    static std::string StateText(const UserDirectoryModel::Row& row);
    static int StateImage(const UserDirectoryModel::Row& row);

private:
    void Fill() override;
    UserDirectoryModel& model_;
};
