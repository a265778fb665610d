#pragma once
// The rules of the user information dialog without its window: the three modes, what a press on
// "Modify" does to the record in each, and the web address a remark links to.
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/MeetingRecords.h"

// What the dialog's controls hold (UTF-8 texts are converted by the dialog; these are record bytes).
struct UserInfoFields {
    std::string id, name, department, position, phone, extension, mobile, otherPhone, email, sex, remark;
    std::string oldPassword, newPassword;
    bool guestId = false;        // "RandomID"
    bool administrator = false;  // "Administrator"
    bool listenOnly = false;     // "AuditID"
    bool keepPassword = false;   // "NoChangePWD"
};

enum class UserInfoMode { kViewOnly, kSelfModify, kAdminModify };

// "view_only", "self_modify" or "admin_modify"; any other text is "view_only".
UserInfoMode UserInfoModeOf(std::string_view text);

// The record's fields as the dialog shows them.
UserInfoFields UserInfoFieldsOf(const UserRecord& record);

struct UserInfoOutcome {
    enum Kind {
        kClose,             // nothing sent
        kNameTooShort,      // "UserMustHasName": stays open
        kOldPasswordWrong,  // "InfoOldPWDNotMatch": stays open
        kSendOwn,           // login code 2012
        kSendAdmin,         // login code 2031
    } kind = kClose;
    UserRecord record;
};

// A press on "Modify": the record written back from the fields for the mode.
UserInfoOutcome ModifyUserInfo(UserInfoMode mode, const UserRecord& shown, const UserInfoFields& fields,
                               uint32_t codePage);

// The address a remark links to: from "http://" or "https://" up to the next space or the end; empty
// when the remark holds neither.
std::string RemarkWebAddress(std::string_view remark);
