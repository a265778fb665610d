/*
 * Shows the meeting list model as rows of the shared list base: the constructor sets up the
 * columns, and Fill writes all the rows anew whenever the base reloads.
 */
#include "lists/MeetingListCtrl.h"

#include "base/LangText.h"

CMeetingListCtrl::CMeetingListCtrl(wxWindow* parent, MeetingListModel& model)
    : CModelListCtrl(parent, kControlId, model.View()), model_(model) {
    AddColumn(0, LangKey{"common", "ID"}, 35);
    AddColumn(1, LangKey{"common", "RoomName"}, 120);
    AddColumn(2, LangKey{"common", "Relation"}, 60, kMLCentreImage | kMLNoText);
    // The first load is made here because the base class's constructor cannot reach this class's
    // Fill.
    Reload();
}

void CMeetingListCtrl::Fill() {
    const std::string check = GetLangText("common", "Check");
    long row = 0;
    for (const MeetingListModel::Row& m : model_.Rows()) {
        InsertItem(row, std::to_string(m.meeting));
        SetItemText(row, 1, m.name + "(" + std::to_string(m.count) + ")");
        SetItemFont(row, static_cast<int>(m.codePage));
        SetItemText(row, 2, m.related ? check : std::string());
        SetItemImage(row, m.related ? 0 : -1, 2);
        ++row;
    }
}
