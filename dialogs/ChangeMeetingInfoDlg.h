#pragma once
// CChangeMeetingInfoDlg: the chairman's modal form for changing a meeting of the meeting list: its name,
// password, description, mode and the users' roles. OK sends the four change requests in a fixed order.
#include <cstdint>
#include <string>

#include "MeetingFormPort.h"
#include "MeetingRoleGrid.h"

class CMLListCtrl;
class wxWindow;
namespace plat::ui {
class TemplateDialog;
}

class CChangeMeetingInfoDlg {
public:
    static constexpr int kTemplateId = 273;
    static constexpr int IDC_PASSWORD = 1043, IDC_NAME = 1014, IDC_DESCRIPTION = 1023, IDC_LIST = 1080;
    // The mode buttons, in the order of the modes 0 to 3.
    static constexpr int IDC_MODE0 = 1063, IDC_MODE1 = 1062, IDC_MODE2 = 2111, IDC_MODE3 = 1064;
    static constexpr int kNameChars = 29, kPasswordChars = 29, kDescriptionChars = 399;

    explicit CChangeMeetingInfoDlg(MeetingFormPort& port);
    ~CChangeMeetingInfoDlg();

    // What the caller fills in before the dialog runs: the meeting, its name and password (UTF-8) and its
    // stored mode.
    void SetMeeting(uint32_t meeting, std::string name, std::string password, uint32_t mode);
    // Builds the window, runs it modally; IDOK after the requests went out, else IDCANCEL.
    int DoModal(wxWindow* parent);
    plat::ui::TemplateDialog* Window() const { return window_; }

    // The dialog's steps (public for tests). Showing fills the users and marks the stored roles; hiding
    // empties the list.
    void OnShow(bool show);
    void OnClickCell(long row, int column);
    void OnOK();
    const MeetingRoleGrid& Grid() const { return grid_; }

private:
    void Build(wxWindow* parent);
    void SetLangText();
    void ShowRow(size_t row);
    // The mode of the first ticked mode button; the stored mode when none is ticked.
    uint32_t TickedMode() const;

    MeetingFormPort& port_;
    plat::ui::TemplateDialog* window_ = nullptr;
    CMLListCtrl* list_ = nullptr;
    MeetingRoleGrid grid_;
    uint32_t meeting_ = 0;
    std::string name_, password_;
    uint32_t mode_ = 0;
};
