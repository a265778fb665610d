// The poll window's launch, vote and delete actions.
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "LaunchPoll.h"
#include "Poll.h"
#include "PollDlg.h"

using namespace plat::ui;

// Sends the launch only after OK, with the own user as the sole participant; this method itself
// adds nothing to the store.
void CPollDlg::LaunchAction() {
    CLaunchPoll dialog(this, languageFile_);
    if (dialog.DoModal() != IDOK) return;
    ballot::LaunchFields fields;
    fields.participants = {core_.UserId()};
    fields.subject = dialog.Subject();
    fields.description = dialog.Description();
    fields.multipleChoice = dialog.MultipleChoice();
    fields.validDays = dialog.ValidDays();
    fields.options = dialog.OptionsText();
    core_.SendLaunch(fields);
}

void CPollDlg::VoteAction() {
    if (shown_ == 0) {
        Box("Choose", MB_OK);
        return;
    }
    auto it = core_.Store().find(shown_);
    if (it == core_.Store().end()) return;
    if (const char* refusal = ballot::VoteRefusal(it->second)) {
        Box(refusal, MB_OK);
        return;
    }
    // The id is copied before the modal dialog runs, so the vote goes to the poll the dialog was
    // opened for even if shown_ changes meanwhile.
    const uint32_t poll = shown_;
    CPoll dialog(this, languageFile_, core_.Store(), poll, true);
    if (dialog.DoModal() == IDOK && !dialog.Chosen().empty()) core_.SendVote(poll, dialog.Chosen());
}

void CPollDlg::DeleteAction() {
    if (shown_ == 0) {
        Box("Don't Choose", MB_OK);
        return;
    }
    const long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // GetNextItem gives -1 when no row is selected; the upper bound keeps rows_, which maps list
    // rows to poll ids, from being read past its end.
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
    const uint32_t poll = rows_[row];
    auto it = core_.Store().find(poll);
    if (it == core_.Store().end()) return;
    if (!ballot::MayDelete(it->second, core_.UserId(), core_.IsChair())) {
        Box("Delete poll", MB_OK);
        return;
    }
    if (Box("Creator delete the poll", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // Read before the erase, which destroys the record. The packet carries the creator's id, which
    // can differ from the own one when the chair deletes.
    const int32_t creator = it->second.creatorId;
    core_.Store().erase(it);
    core_.SendDelete(creator, poll);
    // Zero means no poll is shown, so another vote or delete needs a new choice first.
    shown_ = 0;
    subject_->Clear();
    description_->Clear();
    RefillList();
    chart_->Refresh();
}
