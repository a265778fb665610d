#pragma once
// CEnterMeetingPWD: the small modal prompt in which the user types a meeting's password before entering
// it. The edit is masked; OK stays greyed while it is empty.
#include <string>

class wxWindow;

class CEnterMeetingPWD {
public:
    static constexpr int kTemplateId = 158;
    static constexpr int IDC_PASSWORD = 1043, IDC_OK = 1025, IDC_CANCEL = 1027;
    static constexpr int kOk = 0, kCancel = 1;

    // Runs the prompt over parent: kOk with the text in Password(), or kCancel.
    int DoModal(wxWindow* parent);
    const std::string& Password() const { return password_; }

private:
    std::string password_;
};
