/*
 * Rebuilds the list from the model's rows, in their order. The constructor sets up the four
 * columns first and then calls Reload; Fill writes one row per user, with the state text and both
 * images worked out from the online flag and the meeting id. The control keeps only a reference to
 * the model, which must outlive it.
 */
#include "lists/AllUserListCtrl.h"

#include "base/LangText.h"

CAllUserListCtrl::CAllUserListCtrl(wxWindow* parent, UserDirectoryModel& model)
    : CModelListCtrl(parent, kControlId, model.View()), model_(model) {
    AddColumn(0, LangKey{"common", "ID"}, 50);
    AddColumn(1, LangKey{"common", "UserName"}, 63);
    AddColumn(2, LangKey{"common", "UserCorp"}, 90);
    AddColumn(3, LangKey{"common", "State"}, 85, kMLUtf8Text);
    Reload();
}

std::string CAllUserListCtrl::StateText(const UserDirectoryModel::Row& row) {
    // Off line is tested first, so a meeting id in such a row is ignored; a user on line in
    // meeting 12 gets the "Meet" text and "(ID:12)".
    if (!row.online) return GetLangText("common", "OffLine");
    if (row.meeting == 0) return GetLangText("common", "OnLine");
    return GetLangText("common", "Meet") + "(ID:" + std::to_string(row.meeting) + ")";
}

int CAllUserListCtrl::StateImage(const UserDirectoryModel::Row& row) {
    return !row.online ? 3 : row.meeting == 0 ? 2 : 1;
}

void CAllUserListCtrl::Fill() {
    long at = 0;
    for (const UserDirectoryModel::Row& u : model_.Rows()) {
        InsertItem(at, std::to_string(u.user), u.online ? 1 : 0);
        SetItemText(at, 1, u.name);
        SetItemText(at, 2, u.department);
        SetItemText(at, 3, StateText(u));
        SetItemImage(at, StateImage(u), 3);
        SetItemFont(at, static_cast<int>(u.codePage));
        ++at;
    }
}
