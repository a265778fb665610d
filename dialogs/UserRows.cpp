#include "UserRows.h"

#include <string>

#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "controls/MLListCtrl.h"

std::vector<uint32_t> FillUserRows(CMLListCtrl& list, const std::vector<UserEntry>& users) {
    list.DeleteAllItems();
    std::vector<uint32_t> ids;
    for (const UserEntry& entry : users) {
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
