#pragma once
// CMPlanDlg: announces a planned meeting. The user writes a notice (256 characters at most) and picks
// users; each picked user receives the notice as a text note.
#include <string>
#include <vector>

#include "MeetingFormPort.h"

class CMLListCtrl;
class wxWindow;
namespace plat::ui {
class TemplateDialog;
}

class CMPlanDlg {
public:
    static constexpr int kTemplateId = 171;
    static constexpr int IDC_NOTICE = 1013, IDC_LIST = 1082, IDC_ALL = 1083;
    static constexpr size_t kMaxNotice = 256;

    explicit CMPlanDlg(MeetingFormPort& port) : port_(port) {}

    // Builds, fills and runs the dialog; always 0.
    int DoModal(wxWindow* parent);
    plat::ui::TemplateDialog* Window() const { return window_; }

    // Commands (public for tests).
    void OnClickRow(long row);
    void OnAll();
    void OnOK();
    bool Picked(size_t row) const { return row < picked_.size() && picked_[row]; }

private:
    void Build(wxWindow* parent);
    void ShowRow(size_t row);

    MeetingFormPort& port_;
    plat::ui::TemplateDialog* window_ = nullptr;
    CMLListCtrl* list_ = nullptr;
    std::vector<uint32_t> users_;
    std::vector<bool> picked_;
};
