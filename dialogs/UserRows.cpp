/*
 * Fills the list controls in which users are picked and meeting roles are marked. SetUpRoleList
 * must create the five columns before SetRoleHeadings can name them, and ShowRoleRow repaints one
 * existing row from the grid. The grid holds the marks; the list shows them.
 */
#include "UserRows.h"

#include <string>

#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "controls/MLListCtrl.h"

std::vector<uint32_t> FillUserRows(CMLListCtrl& list, const std::vector<UserEntry>& users) {
    list.DeleteAllItems();
    std::vector<uint32_t> ids;
    for (const UserEntry& entry : users) {
        // Inserting at the current count appends, so ids[i] belongs to row i.
        const long row = list.InsertItem(list.GetItemCount(), std::to_string(entry.user), entry.user);
        list.SetItemText(row, 1, entry.record.Name());
        list.SetItemFont(row, static_cast<int>(entry.record.CodePage()));
        ids.push_back(entry.user);
    }
    return ids;
}

std::string RoleMarkText() {
    return FromUtf8(GetLangText("common", "Check"), CodePageInfo::Instance().SystemCodePage());
}

void SetUpRoleList(CMLListCtrl& list, std::function<void(long row, int column)> onClick) {
    list.InsertColumn(0, "", wxLIST_FORMAT_LEFT, 55);
    list.InsertColumn(1, "", wxLIST_FORMAT_LEFT, 80);
    list.InsertColumn(2, "", wxLIST_FORMAT_CENTRE, 60);
    list.InsertColumn(3, "", wxLIST_FORMAT_CENTRE, 60);
    list.InsertColumn(4, "", wxLIST_FORMAT_CENTRE, 75);
    // The handler lives in the list it refers to; whatever onClick captures must last as long as
    // the list.
    list.Bind(wxEVT_LEFT_DOWN, [&list, onClick = std::move(onClick)](wxMouseEvent& e) {
        int flags = 0;
        long column = -1;
        const long row = list.HitTest(e.GetPosition(), flags, &column);
        // Clicks on blank space hit no item and are dropped.
        if (row >= 0 && (flags & wxLIST_HITTEST_ONITEM)) onClick(row, static_cast<int>(column));
        // Without Skip the list would not get the click for its own selection and focus handling.
        e.Skip();
    });
}

void SetRoleHeadings(CMLListCtrl& list) {
    const LangKey headings[] = {LangKey{"create_meeting", "ID"}, LangKey{"create_meeting", "NameCreate"},
                                LangKey{"create_meeting", "participator"},
                                LangKey{"create_meeting", "speaker"}, LangKey{"create_meeting", "secretary"}};
    for (int c = 0; c < 5; ++c) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        item.SetText(wxString::FromUTF8(GetLangText(headings[c])));
        list.SetColumn(c, item);
    }
}

void ShowRoleRow(CMLListCtrl& list, const MeetingRoleGrid& grid, size_t row) {
    const std::string check = RoleMarkText();
    // The enum values serve as column numbers, and an unmarked cell gets an empty text so that an
    // old mark goes.
    for (int c = MeetingRoleGrid::kParticipator; c <= MeetingRoleGrid::kSecretary; ++c)
        list.SetItemText(static_cast<long>(row), c, grid.Marked(row, c) ? check : std::string());
}
