#pragma once
// The rows of the dialogs that pick users: one row per user, the id in column 0, the name in column 1 in
// the user's code page; returns the ids in row order.
#include <cstdint>
#include <vector>

#include "protocol/MeetingRecords.h"

class CMLListCtrl;

std::vector<uint32_t> FillUserRows(CMLListCtrl& list, const std::vector<UserEntry>& users);
