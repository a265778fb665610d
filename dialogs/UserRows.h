#pragma once
// The rows of the dialogs that pick users: one row per user, the id in column 0, the name in column 1 in
// the user's code page; returns the ids in row order.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MeetingRoleGrid.h"
#include "protocol/MeetingRecords.h"

class CMLListCtrl;

std::vector<uint32_t> FillUserRows(CMLListCtrl& list, const std::vector<UserEntry>& users);
// The text of a chosen role in the role columns: [common] "Check" in the system code page.
std::string RoleMarkText();

// The role list of the meeting forms: the columns "ID", "NameCreate", "participator", "speaker" and
// "secretary" (the role columns centred), and a click on a cell of a row handed to onClick(row, column).
void SetUpRoleList(CMLListCtrl& list, std::function<void(long row, int column)> onClick);
// The role list's headings from the current language.
void SetRoleHeadings(CMLListCtrl& list);
// The role columns of a row as the grid has them.
void ShowRoleRow(CMLListCtrl& list, const MeetingRoleGrid& grid, size_t row);
