/*
 * Shows one stored poll and collects the voter's choice. The constructor builds the controls from
 * the template, adds the option list by hand and copies the poll's record into them. Check events
 * from the list go through OnCheckChanged, which keeps a single choice single. Vote reads the
 * check boxes and ends the dialog with OK once at least one row is checked.
 */
#include "Poll.h"

#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "PollUi.h"

using namespace plat::ui;
using namespace ballot;

namespace {

enum : int {
    kIdCreatorLabel = 2049,
    kIdTypeLabel = 2050,
    kIdValidLabel = 2051,
    kIdSubjectLabel = 2052,
    kIdOptionGroup = 2059,
    kIdDescribeGroup = 2058
};

const DialogTemplate kTemplate{
    "",
    361,
    231,
    {
        {ControlKind::Label, kIdCreatorLabel, "", 7, 9, 40, 10},
        {ControlKind::Edit, CPoll::kIdCreator, "", 53, 7, 99, 12, kReadOnly},
        {ControlKind::Label, kIdTypeLabel, "", 206, 8, 32, 9},
        {ControlKind::Edit, CPoll::kIdType, "", 243, 7, 111, 12, kReadOnly},
        {ControlKind::Label, kIdValidLabel, "", 7, 24, 39, 10},
        {ControlKind::Edit, CPoll::kIdValidTime, "", 53, 22, 301, 12, kReadOnly},
        {ControlKind::Label, kIdSubjectLabel, "", 7, 40, 31, 10},
        {ControlKind::Edit, CPoll::kIdSubject, "", 53, 38, 301, 12, kReadOnly},
        {ControlKind::GroupBox, kIdOptionGroup, "", 7, 55, 347, 96},
        {ControlKind::GroupBox, kIdDescribeGroup, "", 7, 155, 347, 53},
        {ControlKind::Edit, CPoll::kIdDescription, "", 12, 166, 337, 37, kReadOnly | kMultiLine},
        {ControlKind::Button, CPoll::kIdVote, "", 271, 214, 42, 13},
    }};

const std::vector<std::string> kKeys = {"Caption", "Number",    "Option",  "OK",       "Error",  "Creator",
                                        "Type",    "ValidTime", "Subject", "Describe", "Single", "Multi"};

}  // namespace

CPoll::CPoll(wxWindow* parent, const std::string& languageFile, const PollStore& store, uint32_t pollId,
             bool checkBoxes)
    : TemplateDialog(parent, kTemplate) {
    // No button counts as the affirmative one for wxWidgets; OK comes from Vote, which ends the
    // dialog itself when there is a choice.
    SetAffirmativeId(wxID_NONE);
    SetEscapeId(wxID_ANY);
    texts_.Load(languageFile, "Poll", kKeys);
    ApplyTexts(*this, texts_, "Caption",
               {{kIdVote, "OK"},
                {kIdCreatorLabel, "Creator"},
                {kIdTypeLabel, "Type"},
                {kIdValidLabel, "ValidTime"},
                {kIdSubjectLabel, "Subject"},
                {kIdDescribeGroup, "Describe"},
                {kIdOptionGroup, "Option"}});

    // The list is not part of the template; its rectangle, in dialog units, lies inside the option
    // group box and is mapped to pixels here.
    const wxRect r = MapDialogRect(wxRect(12, 69, 336, 76));
    list_ = new wxListCtrl(this, kIdOptions, r.GetPosition(), r.GetSize(),
                           wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    const int width = list_->GetClientSize().x;
    list_->InsertColumn(0, U8(texts_["Number"]), wxLIST_FORMAT_LEFT, width / 3);
    // Takes the remainder of the division, so that the two widths add up to the whole: 100 pixels
    // split into 33 and 67.
    list_->InsertColumn(1, U8(texts_["Option"]), wxLIST_FORMAT_LEFT, width - width / 3);
    // Without check boxes the poll can only be looked at, and Vote finds no choice and shows the
    // error box.
    if (checkBoxes) list_->EnableCheckBoxes();

    auto it = store.find(pollId);
    if (it != store.end()) {
        const PollRecord& p = it->second;
        for (int i = 0; i < p.optionCount; ++i) {
            list_->InsertItem(i, U8(RowLetter(i)));
            list_->SetItem(i, 1, U8(FromWire(p.options[i].text)));
        }
        // For a multiple-choice poll the guard stays set as long as the dialog lives, so
        // OnCheckChanged returns at once and the boxes change independently.
        guard_ = p.MultipleChoice();
        auto set = [this](int id, const std::string& text) {
            static_cast<wxTextCtrl*>(FindWindow(id))->ChangeValue(U8(text));
        };
        set(kIdCreator, std::to_string(p.creatorId));
        set(kIdType, texts_[p.MultipleChoice() ? "Multi" : "Single"]);
        set(kIdSubject, FromWire(p.subject));
        set(kIdDescription, FromWire(p.description));
        set(kIdValidTime, FormatPollTime(p.startTime) + "------" + FormatPollTime(p.endTime));
    }
    list_->Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent& e) { OnCheckChanged(e.GetIndex(), true); });
    list_->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this](wxListEvent& e) { OnCheckChanged(e.GetIndex(), false); });
    OnCommand(kIdVote, [this] { Vote(); });
}

void CPoll::ClickCheck(long row, bool checked) {
    // A row already in the wanted state is left alone; otherwise the change raises the list's
    // check event and takes the same path as a click.
    if (list_->IsItemChecked(row) == checked) return;
    list_->CheckItem(row, checked);
}

void CPoll::OnCheckChanged(long row, bool checked) {
    if (guard_) return;
    // CheckItem raises the events that lead here, so without the guard each correction below would
    // start another round of corrections.
    guard_ = true;
    // A single-choice poll keeps the row changed last as its one checked row.
    for (long i = 0; i < list_->GetItemCount(); ++i)
        if (i != row && list_->IsItemChecked(i)) list_->CheckItem(i, false);
    // Unchecking the one checked row puts its check back: a single choice can move from A to B,
    // but cannot be emptied once it is made.
    if (!checked) list_->CheckItem(row, true);
    list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    guard_ = false;
}

void CPoll::Vote() {
    // A failed attempt leaves the dialog open, so each attempt starts from an empty choice. The
    // entries are row numbers from 0 in ascending order: rows A and C checked give 0 and 2.
    chosen_.clear();
    if (list_->HasCheckBoxes())
        for (long i = 0; i < list_->GetItemCount(); ++i)
            if (list_->IsItemChecked(i)) chosen_.push_back(static_cast<int32_t>(i));
    if (chosen_.empty()) {
        plat::ui::MessageBox(texts_["Error"], texts_["Caption"], MB_OK, Handle());
        return;
    }
    EndDialog(IDOK);
}
