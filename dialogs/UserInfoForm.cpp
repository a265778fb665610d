/*
 * Turns a user record into dialog fields and back, apart from any window. UserInfoFieldsOf fills
 * the fields; ModifyUserInfo starts from a copy of the shown record, writes the fields the mode
 * allows, and tells the caller by its outcome what to do next. Nothing here keeps state between
 * calls.
 */
#include "UserInfoForm.h"

#include "MeetingRoleGrid.h"

UserInfoMode UserInfoModeOf(std::string_view text) {
    if (text == "self_modify") return UserInfoMode::kSelfModify;
    if (text == "admin_modify") return UserInfoMode::kAdminModify;
    return UserInfoMode::kViewOnly;
}

UserInfoFields UserInfoFieldsOf(const UserRecord& record) {
    UserInfoFields f;
    f.id = std::to_string(static_cast<int32_t>(record.UserId()));
    f.name = record.Name();
    f.email = record.Email();
    f.phone = record.Phone();
    f.mobile = record.Mobile();
    f.department = record.Department();
    // A zero byte becomes an empty text, which ModifyUserInfo turns back into zero.
    if (record.Sex() != 0) f.sex = std::string(1, record.Sex());
    f.remark = record.Remark();
    f.otherPhone = record.OtherPhone();
    f.extension = record.Extension();
    f.position = record.Position();
    f.guestId = (record.GuestFlags() & 1) != 0;
    f.administrator = (record.Rights() & UserRecord::kRightAdministrator) != 0;
    // Inverted: the flag is set when the ordinary right is missing, and ModifyUserInfo inverts it
    // again.
    f.listenOnly = (record.Rights() & UserRecord::kRightOrdinary) == 0;
    return f;
}

UserInfoOutcome ModifyUserInfo(UserInfoMode mode, const UserRecord& shown, const UserInfoFields& f,
                               uint32_t codePage) {
    UserInfoOutcome out;
    out.record = shown;
    if (mode == UserInfoMode::kViewOnly) return out;
    if (f.name.size() < 3) {
        out.kind = UserInfoOutcome::kNameTooShort;
        return out;
    }
    UserRecord& r = out.record;
    r.SetUserId(DecimalOfEdit(f.id));
    r.SetName(f.name);
    r.SetEmail(f.email);
    r.SetRemark(f.remark);
    r.SetDepartment(f.department);
    r.SetExtension(f.extension);
    r.SetOtherPhone(f.otherPhone);
    r.SetPosition(f.position);
    r.SetPhone(f.phone);
    r.SetMobile(f.mobile);
    r.SetSex(f.sex.empty() ? '\0' : f.sex[0]);
    r.SetCodePage(codePage);
    if (mode == UserInfoMode::kSelfModify) {
        if (!f.newPassword.empty()) {
            if (f.oldPassword != shown.Password()) {
                out.kind = UserInfoOutcome::kOldPasswordWrong;
                // r refers to out.record, which already holds the edits, so copying shown back
                // drops them.
                out.record = shown;
                return out;
            }
            r.SetPassword(f.newPassword);
        }
        out.kind = UserInfoOutcome::kSendOwn;
        return out;
    }
    r.SetGuestFlags(f.guestId ? 1 : 0, 1);
    r.SetRights(f.administrator ? UserRecord::kRightAdministrator : 0, UserRecord::kRightAdministrator);
    r.SetRights(f.listenOnly ? 0 : UserRecord::kRightOrdinary, UserRecord::kRightOrdinary);
    // keepPassword alone decides here; an empty newPassword is written too, unlike in self mode.
    if (!f.keepPassword) r.SetPassword(f.newPassword);
    out.kind = UserInfoOutcome::kSendAdmin;
    return out;
}

std::string RemarkWebAddress(std::string_view remark) {
    size_t start = std::string_view::npos;
    for (std::string_view scheme : {"http://", "https://"}) {
        const size_t at = remark.find(scheme);
        // npos is the largest size_t, so the first match passes and the earlier of two wins.
        if (at != std::string_view::npos && at < start) start = at;
    }
    if (start == std::string_view::npos) return {};
    const size_t end = remark.find(' ', start);
    // With the scheme at 4 and a space at 20 this takes 16 bytes; without a space, npos makes
    // substr run to the end.
    return std::string(remark.substr(start, end == std::string_view::npos ? end : end - start));
}
