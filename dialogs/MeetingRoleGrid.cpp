/*
 * Keeps the role marks of the listed users and turns them into meeting plans. Slots 0, 1 and 2 of
 * a row's role array stand for the columns 2, 3 and 4, hence the subtraction of kParticipator
 * throughout. Clicks go through Toggle and SetAll, which keep the roles consistent, while MarkPlan
 * restores stored marks cell by cell. SetUsers must come first, because marks are only set on
 * existing rows; the two plan builders then read the grid.
 */
#include "MeetingRoleGrid.h"

#include <cctype>

void MeetingRoleGrid::SetUsers(std::vector<uint32_t> users) {
    rows_.clear();
    for (uint32_t user : users) rows_.push_back(Row{user, {false, false, false}});
}

bool MeetingRoleGrid::Marked(size_t row, int column) const {
    return row < rows_.size() && IsRole(column) && rows_[row].role[column - kParticipator];
}

bool MeetingRoleGrid::Toggle(size_t row, int column) {
    if (row >= rows_.size() || !IsRole(column)) return false;
    bool* role = rows_[row].role;
    bool& cell = role[column - kParticipator];
    if (!cell) {
        // The mark is taken from every row before this one gets it, which keeps the secretary
        // unique.
        if (column == kSecretary)
            for (auto& r : rows_) r.role[kSecretary - kParticipator] = false;
        cell = true;
        role[0] = true;
        return false;
    }
    cell = false;
    if (column != kParticipator) return false;
    // Someone who does not take part can be neither speaker nor secretary. Taking away only a
    // speaker or secretary mark has returned above and leaves the participation.
    role[1] = role[2] = false;
    return true;
}

void MeetingRoleGrid::SetAll(bool all) {
    for (auto& r : rows_) {
        if (all) {
            // Ticking adds participation only; speaker and secretary marks already set stay.
            r.role[0] = true;
        } else {
            r.role[0] = r.role[1] = r.role[2] = false;
        }
    }
}

// Sets just this one cell, without the ties Toggle applies: neither participation nor another
// row's secretary mark is touched.
bool MeetingRoleGrid::Mark(uint32_t user, int column) {
    if (!IsRole(column)) return false;
    for (auto& r : rows_) {
        if (r.user != user) continue;
        r.role[column - kParticipator] = true;
        return true;
    }
    return false;
}

void MeetingRoleGrid::MarkPlan(const MeetingPlan& plan) {
    for (uint32_t user : plan.Speakers()) Mark(user, kSpeaker);
    for (uint32_t user : plan.Participators()) Mark(user, kParticipator);
    // 0 means that the plan has no secretary.
    if (plan.Secretary() != 0) Mark(plan.Secretary(), kSecretary);
}

uint32_t MeetingRoleGrid::Secretary() const {
    uint32_t secretary = 0;
    for (const auto& r : rows_)
        if (r.role[kSecretary - kParticipator]) secretary = r.user;
    return secretary;
}

std::vector<uint32_t> MeetingRoleGrid::Users(int column) const {
    std::vector<uint32_t> out;
    if (!IsRole(column)) return out;
    for (const auto& r : rows_)
        if (r.role[column - kParticipator]) out.push_back(r.user);
    return out;
}

// Reading stops at the first character that is not a digit: " 45 min" gives 45 and "abc" gives 0.
// A minus sign wraps round in 32 bits, so "-1" gives 4294967295, and too large a number wraps as
// well.
uint32_t DecimalOfEdit(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    return negative ? 0u - value : value;
}

MeetingPlan BuildChangePlan(const MeetingPlan& stored, const MeetingRoleGrid& grid, uint32_t mode) {
    // Starting from a copy carries over every value that is not set below.
    MeetingPlan plan = stored;
    plan.SetMode(mode);
    plan.SetSpeakers(grid.Users(MeetingRoleGrid::kSpeaker));
    plan.SetParticipators(grid.Users(MeetingRoleGrid::kParticipator));
    if (const uint32_t secretary = grid.Secretary(); secretary != 0) plan.SetSecretary(secretary);
    return plan;
}

MeetingPlan BuildCreatePlan(const MeetingRoleGrid& grid, uint32_t mode, bool noRecording,
                            uint32_t lengthMinutes, uint32_t begin, uint32_t codePage) {
    MeetingPlan plan = MeetingPlan::New();
    plan.SetFlags(noRecording ? MeetingPlan::kFlagNoRecording : 0);
    plan.SetMode(mode);
    // Unlike in BuildChangePlan, a 0 is stored here too, as there is no earlier secretary to keep.
    plan.SetSecretary(grid.Secretary());
    plan.SetSpeakers(grid.Users(MeetingRoleGrid::kSpeaker));
    plan.SetParticipators(grid.Users(MeetingRoleGrid::kParticipator));
    plan.SetLengthMinutes(lengthMinutes);
    plan.SetBegin(begin);
    plan.SetCodePage(codePage);
    return plan;
}
