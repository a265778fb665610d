#pragma once
// The poll window: the meeting's polls in a list, the shown poll's results as a pie chart with a legend,
// its subject and description, and the launch, vote and delete actions, over the protocol half's store.
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "Ballotix.h"
#include "PollClientCore.h"
#include "UiTexts.h"

class wxListCtrl;
class wxListEvent;
class wxPanel;
class wxTextCtrl;

class CPollDlg final : public wxDialog, public ballot::PollNotices {
public:
    enum : int {
        kIdList = 2000,
        kIdChart = 2002,
        kIdLaunch = 2003,
        kIdSubject = 2004,
        kIdDescription = 2005,
        kIdDelete = 2006,
        kIdSubjectLabel = 2008,
        kIdDescriptionLabel = 2009,
        kIdVote = 2044,
    };

    // Created hidden, without a parent; packets for core are handled on this window's thread.
    CPollDlg();
    ~CPollDlg() override;

    // What the client interface asks of the window.
    void ShowCommand(int command);
    void CloseForGood();
    void EnterMeeting(int meeting);
    void SetLanguage(const std::string& file);
    plat::ui::Hwnd Handle() const { return handle_; }

    // For the dialogs and tests.
    ballot::PollClientCore& Core() { return core_; }
    uint32_t ShownPoll() const { return shown_; }
    const std::vector<uint32_t>& Rows() const { return rows_; }
    const std::string& LanguageFile() const { return languageFile_; }
    // The list's row selected as by a click on it (-1 or past the end: nothing).
    void SelectRow(long row);
    void RefillList();
    // The three actions of the buttons.
    void LaunchAction();
    void VoteAction();
    void DeleteAction();

    void OnPollResult(uint32_t pollId) override;
    void OnTimeError() override;

private:
    void LoadTexts();
    void LayoutControls();
    void ShowPollTexts();
    void PaintChart();
    int Box(const char* key, unsigned style);

    ballot::PollClientCore core_;
    plat::ui::Hwnd handle_;
    bool closing_ = false;
    uint32_t shown_ = 0;
    std::vector<uint32_t> rows_;
    std::string languageFile_;
    ballot::UiTexts texts_;

    wxListCtrl* list_ = nullptr;
    wxPanel* chart_ = nullptr;
    wxTextCtrl* subject_ = nullptr;
    wxTextCtrl* description_ = nullptr;
};
