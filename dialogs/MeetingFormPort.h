#pragma once
// What the dialogs that plan meetings and change user records ask of the program: the users of the
// directory, the own login, and the requests and notes they send. CoreMeetingForms serves them from the
// meeting core; tests give their own.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/MeetingRecords.h"

class MeetingFormPort {
public:
    virtual ~MeetingFormPort() = default;
    // Every known user of the own group, by ascending id.
    virtual std::vector<UserEntry> Users() = 0;
    virtual bool LoggedIn() = 0;
    virtual uint32_t OwnId() = 0;
    // The code page the program's texts are in.
    virtual uint32_t CodePage() = 0;
    // The create dialog's mode buttons set the meeting mode the user page reads.
    virtual void SetMeetingMode(int32_t mode) = 0;
    // 1: a successful creation enters the new meeting and takes the main place; 2: it enters nothing.
    virtual void SetEnterAfterCreate(int request) = 0;
    virtual void CreateMeeting(std::string_view name, std::string_view password, std::string_view description,
                               const MeetingPlan& plan) = 0;
    virtual void RequestMeetingList() = 0;
    // A text note to one user, in the program's code page.
    virtual void SendNote(uint32_t user, const std::string& text) = 0;
    // The meeting list's record of a meeting; false when the list does not hold it.
    virtual bool GetMeetingInfo(uint32_t meeting, MeetingInfo& out) = 0;
    // The chairman's change of a meeting, one request each (codes 1024, 1023, 1025, 1062).
    virtual void ChangeMeetingName(uint32_t meeting, std::string_view name) = 0;
    virtual void ChangeMeetingPassword(uint32_t meeting, std::string_view password) = 0;
    virtual void ChangeMeetingDescription(uint32_t meeting, std::string_view description) = 0;
    virtual void ChangeMeetingRoles(uint32_t meeting, const MeetingPlan& plan) = 0;
    // The own record changed (login code 2012), another user's by an administrator (2031).
    virtual void ModifyOwnInfo(const UserRecord& record) = 0;
    virtual void ModifyUserInfo(const UserRecord& record, uint32_t user) = 0;
};
