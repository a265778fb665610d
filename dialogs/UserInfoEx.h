#pragma once
// CUserInfoEx: shows one user's record and, by its mode, lets the user change his own record
// ("self_modify") or an administrator change another user's ("admin_modify"); "view_only" changes
// nothing.
#include <functional>
#include <string>

#include "MeetingFormPort.h"
#include "UserInfoForm.h"

class wxWindow;
namespace plat::ui {
class TemplateDialog;
}

class CUserInfoEx {
public:
    static constexpr int kTemplateId = 247;
    static constexpr int IDC_ID = 1013, IDC_NAME = 1042, IDC_DEPARTMENT = 1038, IDC_POSITION = 2076,
                         IDC_PHONE = 1037, IDC_EXTENSION = 1011, IDC_MOBILE = 2077, IDC_OTHER_PHONE = 2078,
                         IDC_EMAIL = 1023, IDC_SEX = 1041, IDC_REMARK = 1039, IDC_OLD_PWD = 1043,
                         IDC_NEW_PWD = 1014, IDC_GUEST_ID = 2073, IDC_ADMIN = 2081, IDC_AUDIT = 2080,
                         IDC_KEEP_PWD = 2117, IDC_MODIFY = 1025, IDC_CANCEL = 1091, IDC_LINK = 2119,
                         IDC_GROUP = 2083, IDS_GROUP = 2084, IDS_OLD_PWD = 2040, IDS_NEW_PWD = 2041;
    static constexpr int kMaxRemark = 250, kMaxPassword = 32;

    explicit CUserInfoEx(MeetingFormPort& port) : port_(port) {}

    // Before the dialog runs: the record and the mode text.
    void SetUser(const UserRecord& record, const std::string& mode);
    // Runs the dialog modally; always 0.
    int DoModal(wxWindow* parent);
    plat::ui::TemplateDialog* Window() const { return window_; }
    // The address the remark's link opens (empty without a link).
    const std::string& LinkAddress() const { return link_; }
    // Opens a web address with the desktop's handler, http and https only; false when refused.
    static bool OpenWebAddress(const std::string& address);

    // "Modify" (public for tests).
    void OnModify();

private:
    void Build(wxWindow* parent);
    UserInfoFields ReadFields() const;

    MeetingFormPort& port_;
    plat::ui::TemplateDialog* window_ = nullptr;
    UserRecord record_;
    UserInfoMode mode_ = UserInfoMode::kViewOnly;
    UserInfoFields shown_;
    std::string link_;
};
