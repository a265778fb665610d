#pragma once
// The vote dialog: one poll's creator, choice type, valid time, subject, options and description, and
// the voter's choice (one checked option for a single-choice poll, any for a multiple-choice one).
#include <string>
#include <vector>

#include "LaunchRules.h"
#include "PollRecord.h"
#include "UiTexts.h"
#include "ui/DialogTemplate.h"

class wxListCtrl;
class wxListEvent;

class CPoll final : public plat::ui::TemplateDialog {
public:
    enum : int {
        kIdOptions = 2047,
        kIdVote = 2048,
        kIdCreator = 2055,
        kIdType = 2054,
        kIdValidTime = 2056,
        kIdSubject = 2057,
        kIdDescription = 2053
    };
    // store: where the poll is looked up (absent: the dialog stays empty); checkBoxes: voting is possible.
    CPoll(wxWindow* parent, const std::string& languageFile, const ballot::PollStore& store, uint32_t pollId,
          bool checkBoxes);

    // The vote button: the checked rows become the choice; none: the "Error" box, and the dialog stays.
    void Vote();
    // Checks or unchecks a row as a click on its box does.
    void ClickCheck(long row, bool checked);
    const std::vector<int32_t>& Chosen() const { return chosen_; }
    wxListCtrl* OptionList() const { return list_; }

private:
    void OnCheckChanged(long row, bool checked);

    ballot::UiTexts texts_;
    wxListCtrl* list_ = nullptr;
    bool guard_ = false;  // set for a multiple-choice poll, and while the single choice is adjusted
    std::vector<int32_t> chosen_;
};
