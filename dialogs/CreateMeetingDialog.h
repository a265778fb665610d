#pragma once
// CCreateMeetingDialog: the modal form in which a logged-in user creates a meeting (name, password,
// description, mode, begin time and length, recording, joining at once) and picks who takes part and in
// which role; OK sends the create request, asks for the meeting list again and invites the participators.
#include <memory>
#include <string>

#include "MeetingFormPort.h"
#include "MeetingRoleGrid.h"

class CMLListCtrl;
class wxDateTime;
class wxWindow;
class wxDatePickerCtrl;
class wxTimePickerCtrl;
namespace plat::ui {
class TemplateDialog;
}

class CCreateMeetingDialog {
public:
    static constexpr int kTemplateId = 136;
    static constexpr int IDC_NAME = 1033, IDC_PASSWORD = 1034, IDC_DESCRIPTION = 1023, IDC_HOURS = 1011,
                         IDC_MINUTES = 1013, IDC_ALL = 1084, IDC_JOIN = 2066, IDC_NO_RECORD = 2118,
                         IDC_LIST = 1080, IDC_BEGIN = 2060, IDC_CLEAR = 1025, IDC_CANCEL = 1027,
                         IDC_SURE = 1026;
    // The mode buttons and the mode each stands for.
    static constexpr int IDC_MODE0 = 1063, IDC_MODE1 = 1062, IDC_MODE2 = 1061, IDC_MODE3 = 1064;

    explicit CCreateMeetingDialog(MeetingFormPort& port);
    ~CCreateMeetingDialog();

    // Builds the window (hidden), fills it and the list, runs it modally; always 0.
    int DoModal(wxWindow* parent);
    // The window while it runs (for tests), else null.
    plat::ui::TemplateDialog* Window() const { return window_; }

    // The dialog's commands (public for tests).
    void OnClickCell(long row, int column);
    void OnAll();
    void OnClear();
    void OnCancel();
    void OnOK();
    void OnMode(uint32_t mode);
    void InviteUsers(const std::string& name);
    // The begin time shown, seconds since 1970.
    void SetBegin(uint32_t seconds);
    uint32_t Begin() const;

    uint32_t Mode() const { return mode_; }
    const MeetingRoleGrid& Grid() const { return grid_; }

private:
    void Build(wxWindow* parent);
    void SetLangText();
    void Fill();
    void ShowRow(size_t row);

    MeetingFormPort& port_;
    plat::ui::TemplateDialog* window_ = nullptr;
    CMLListCtrl* list_ = nullptr;
    wxDatePickerCtrl* date_ = nullptr;
    wxTimePickerCtrl* time_ = nullptr;
    MeetingRoleGrid grid_;
    uint32_t mode_ = 2;
};
