#pragma once
// The roles picked for a new meeting, one row per listed user: participator, speaker and secretary,
// with the rules that tie them (one secretary at most; every speaker and secretary also takes part), and
// the plan built from them.
#include <cstdint>
#include <string_view>
#include <vector>

#include "protocol/MeetingRecords.h"

class MeetingRoleGrid {
public:
    // The list's columns of the three roles.
    static constexpr int kParticipator = 2, kSpeaker = 3, kSecretary = 4;

    void SetUsers(std::vector<uint32_t> users);
    size_t Size() const { return rows_.size(); }
    uint32_t User(size_t row) const { return rows_[row].user; }
    bool Marked(size_t row, int column) const;

    // A click on a cell. True when the "All" box is to be cleared (a participator mark was taken away);
    // clicks outside the role columns or the rows change nothing.
    bool Toggle(size_t row, int column);
    // "All" ticked: every row takes part; cleared: every role of every row is emptied.
    void SetAll(bool all);
    // Marks a role of the row whose user is exactly user (a stored plan shown again); false without one.
    bool Mark(uint32_t user, int column);
    // Marks the roles a stored plan gives: speakers, participators and the secretary.
    void MarkPlan(const MeetingPlan& plan);

    // The last row marked as secretary, 0 without one.
    uint32_t Secretary() const;
    // The users marked in a role column, in row order.
    std::vector<uint32_t> Users(int column) const;

private:
    struct Row {
        uint32_t user = 0;
        bool role[3] = {false, false, false};
    };
    static bool IsRole(int column) { return column >= kParticipator && column <= kSecretary; }
    std::vector<Row> rows_;
};

// The decimal value of a length edit, as atoi reads it (0 when it is not a number).
uint32_t DecimalOfEdit(std::string_view text);

// The plan a create request carries: mode, recording flag, the grid's roles (50 of each at most), the
// length in minutes, the begin time and the text code page.
// A changed plan: the stored plan with the new mode and the grid's speakers and participators (50 of each
// at most); the secretary is the grid's, or the stored one when no row is marked; times, flags and code
// page stay.
MeetingPlan BuildChangePlan(const MeetingPlan& stored, const MeetingRoleGrid& grid, uint32_t mode);

MeetingPlan BuildCreatePlan(const MeetingRoleGrid& grid, uint32_t mode, bool noRecording,
                            uint32_t lengthMinutes, uint32_t begin, uint32_t codePage);
