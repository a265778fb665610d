#pragma once
// The rows of the dialogs that pick users: one row per user, the id in column 0, the name in column 1 in
// the user's code page; returns the ids in row order.
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/MeetingRecords.h"

class CMLListCtrl;

std::vector<uint32_t> FillUserRows(CMLListCtrl& list, const std::vector<UserEntry>& users);
// The text of a chosen role in the role columns: [common] "Check" in the system code page.
std::string RoleMarkText();
