/*
 * Forwards the forms' reads and requests to the meeting core. Requests to create, change or list
 * meetings add the user's own id, read anew from the meeting state at each call, so the forms need
 * not hold it. Texts pass through as given, already converted to a code page by the dialogs; this
 * code neither checks nor converts them.
 */
#include "CoreMeetingForms.h"

#include "base/CodePageInfo.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"

std::vector<UserEntry> CoreMeetingForms::Users() {
    return core_.Directory().Entries();
}

bool CoreMeetingForms::LoggedIn() {
    return core_.MeetingState().loggedIn.load();
}

uint32_t CoreMeetingForms::OwnId() {
    return core_.MeetingState().GetOwnUserId();
}

uint32_t CoreMeetingForms::CodePage() {
    return static_cast<uint32_t>(CodePageInfo::Instance().SystemCodePage());
}

void CoreMeetingForms::SetMeetingMode(int32_t mode) {
    // A store to a global, done as soon as a mode is picked in the create form and not only when
    // the meeting is created.
    MeetingMode.store(mode);
}

void CoreMeetingForms::SetEnterAfterCreate(int request) {
    // An empty std::function would throw when called, so a missing handler makes the request do
    // nothing.
    if (enterAfterCreate_) enterAfterCreate_(request);
}

void CoreMeetingForms::CreateMeeting(std::string_view name, std::string_view password,
                                     std::string_view description, const MeetingPlan& plan) {
    core_.CreateMeeting(OwnId(), name, password, description, plan);
}

void CoreMeetingForms::RequestMeetingList() {
    core_.RequestMeetingList(OwnId());
}

void CoreMeetingForms::SendNote(uint32_t user, const std::string& text) {
    core_.SendNote(user, text.data(), static_cast<int>(text.size()));
}

bool CoreMeetingForms::GetMeetingInfo(uint32_t meeting, MeetingInfo& out) {
    return core_.Meetings().GetMeetingInfo(meeting, out);
}

void CoreMeetingForms::ChangeMeetingName(uint32_t meeting, std::string_view name) {
    core_.ChangeMeetingName(meeting, OwnId(), name);
}

void CoreMeetingForms::ChangeMeetingPassword(uint32_t meeting, std::string_view password) {
    core_.ChangeMeetingPassword(meeting, OwnId(), password);
}

void CoreMeetingForms::ChangeMeetingDescription(uint32_t meeting, std::string_view description) {
    core_.ChangeMeetingDescription(meeting, OwnId(), description);
}

void CoreMeetingForms::ChangeMeetingRoles(uint32_t meeting, const MeetingPlan& plan) {
    // The plan goes out as its whole block of kSize bytes, whichever roles changed.
    core_.ChangeMeetingRoles(meeting, OwnId(), plan.data(), MeetingPlan::kSize);
}

void CoreMeetingForms::ModifyOwnInfo(const UserRecord& record) {
    core_.ModifyOwnInfo(record);
}

void CoreMeetingForms::ModifyUserInfo(const UserRecord& record, uint32_t user) {
    core_.ModifyUserInfo(record, user);
}
