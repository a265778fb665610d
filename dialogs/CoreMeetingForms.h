/*
 * Adapts the meeting core to the port interface the meeting dialogs use, so that they depend on
 * the port alone and can run over another implementation. It stores no meeting data of its own;
 * each call goes to the core, to a program-wide setting or to the supplied function.
 */
#pragma once
// MeetingFormPort over the meeting core: its user directory, login state, meeting and login channels
// and notes. The enter-after-create request goes to a function of the main window.
#include <functional>

#include "MeetingFormPort.h"

class CMeetingCore;

class CoreMeetingForms final : public MeetingFormPort {
public:
    CoreMeetingForms(CMeetingCore& core, std::function<void(int)> enterAfterCreate)
        : core_(core), enterAfterCreate_(std::move(enterAfterCreate)) {}

    std::vector<UserEntry> Users() override;
    bool LoggedIn() override;
    uint32_t OwnId() override;
    uint32_t CodePage() override;
    void SetMeetingMode(int32_t mode) override;
    void SetEnterAfterCreate(int request) override;
    void CreateMeeting(std::string_view name, std::string_view password, std::string_view description,
                       const MeetingPlan& plan) override;
    void RequestMeetingList() override;
    void SendNote(uint32_t user, const std::string& text) override;
    bool GetMeetingInfo(uint32_t meeting, MeetingInfo& out) override;
    void ChangeMeetingName(uint32_t meeting, std::string_view name) override;
    void ChangeMeetingPassword(uint32_t meeting, std::string_view password) override;
    void ChangeMeetingDescription(uint32_t meeting, std::string_view description) override;
    void ChangeMeetingRoles(uint32_t meeting, const MeetingPlan& plan) override;
    void ModifyOwnInfo(const UserRecord& record) override;
    void ModifyUserInfo(const UserRecord& record, uint32_t user) override;

private:
    // Held by reference and not owned: the core must outlive this object.
    CMeetingCore& core_;
    // May be empty; SetEnterAfterCreate then does nothing. The create form passes 1 for joining at
    // once and 2 otherwise.
    std::function<void(int)> enterAfterCreate_;
};
