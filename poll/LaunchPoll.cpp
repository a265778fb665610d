/*
 * Lets the user compose a poll and hands it over when the dialog ends with IDOK. The constructor
 * builds the controls from a template, loads their texts and binds the buttons. Options live
 * twice, in wire form in rows_ and as readable text in the list control, and the handlers change
 * both at the same index. The checks return a text key when they refuse, which Box shows as a
 * message, and the dialog stays open.
 */
#include "LaunchPoll.h"

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "LaunchRules.h"
#include "OptionDlg.h"
#include "PollUi.h"

using namespace plat::ui;
using namespace ballot;

namespace {

enum : int {
    kIdDefinition = 2011,
    kIdSubjectLabel = 2007,
    kIdDaysLabel = 2006,
    kIdDaysUnit = 2019,
    kIdDescribeLabel = 2008,
    kIdOptionGroup = 2012
};

// The captions are empty here because ApplyTexts fills them by control id; the 1 in the days field
// is the default that ClearAll restores.
const DialogTemplate kTemplate{
    "",
    455,
    245,
    {
        {ControlKind::GroupBox, kIdDefinition, "", 9, 5, 201, 198},
        {ControlKind::Label, kIdSubjectLabel, "", 16, 22, 48, 11},
        {ControlKind::Edit, CLaunchPoll::kIdSubject, "", 71, 19, 132, 16},
        {ControlKind::Label, kIdDaysLabel, "", 15, 50, 50, 13},
        {ControlKind::Edit, CLaunchPoll::kIdDays, "1", 71, 48, 56, 13},
        {ControlKind::Label, kIdDaysUnit, "", 135, 49, 25, 13},
        {ControlKind::Label, kIdDescribeLabel, "", 15, 76, 51, 12},
        {ControlKind::Edit, CLaunchPoll::kIdDescription, "", 71, 77, 132, 122, kMultiLine},
        {ControlKind::GroupBox, kIdOptionGroup, "", 221, 4, 224, 203},
        {ControlKind::Button, CLaunchPoll::kIdAddOption, "", 231, 18, 52, 13},
        {ControlKind::Button, CLaunchPoll::kIdDeleteOption, "", 294, 18, 58, 13},
        {ControlKind::CheckBox, CLaunchPoll::kIdMultiple, "", 366, 17, 61, 13},
        {ControlKind::Button, CLaunchPoll::kIdClearAll, "", 239, 212, 52, 17},
        {ControlKind::Button, CLaunchPoll::kIdPublish, "", 354, 212, 51, 17},
    }};

const std::vector<std::string> kKeys = {
    "Caption",         "Set Subject",   "Valid Time",   "Subject",          "Describe",      "Poll Option",
    "Add Option",      "Delete Option", "Multi-Choose", "Number",           "Clear All",     "OK",
    "Option Empty",    "Option Same",   "Days",         "Valid Time Error", "Subject Empty", "ListCtrl Error",
    "MAX_OPTION_COUNT"};

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

}  // namespace

CLaunchPoll::CLaunchPoll(wxWindow* parent, const std::string& languageFile)
    : TemplateDialog(parent, kTemplate), languageFile_(languageFile) {
    // The list is not part of the template, so its place is converted from dialog units here. It
    // has to stay inside the option group box, which spans 221 to 445 across and 4 to 207 down.
    const wxRect r = MapDialogRect(wxRect(229, 44, 206, 156));
    list_ = new wxListCtrl(this, kIdOptions, r.GetPosition(), r.GetSize(),
                           wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    list_->InsertColumn(0, U8("序号"), wxLIST_FORMAT_LEFT, 60);
    // The second column takes the width that the 60 pixels of the first one leave.
    list_->InsertColumn(1, U8("选项"), wxLIST_FORMAT_LEFT, list_->GetClientSize().x - 60);
    static_cast<wxTextCtrl*>(FindWindow(kIdSubject))->SetMaxLength(kLaunchSubjectMax);
    // Keeps signs and letters out of the field; whether the number is acceptable is left to
    // CheckPublish.
    FindWindow(kIdDays)->SetValidator(wxTextValidator(wxFILTER_DIGITS));
    // Enter does not publish; Escape and the close box end the dialog without a launch.
    SetAffirmativeId(wxID_NONE);
    SetEscapeId(wxID_ANY);

    texts_.Load(languageFile, "Launch Poll", kKeys);
    ApplyTexts(*this, texts_, "Caption",
               {{kIdDefinition, "Set Subject"},
                {kIdDaysLabel, "Valid Time"},
                {kIdSubjectLabel, "Subject"},
                {kIdDescribeLabel, "Describe"},
                {kIdOptionGroup, "Poll Option"},
                {kIdAddOption, "Add Option"},
                {kIdDeleteOption, "Delete Option"},
                {kIdClearAll, "Clear All"},
                {kIdPublish, "OK"},
                {kIdMultiple, "Multi-Choose"},
                {kIdDaysUnit, "Days"}});
    // Replaces the built-in headings, so it has to follow the loading of the texts.
    SetHeading(*list_, 0, texts_["Number"]);
    SetHeading(*list_, 1, texts_["Poll Option"]);

    OnCommand(kIdAddOption, [this] { AddOption(); });
    OnCommand(kIdDeleteOption, [this] { DeleteOption(); });
    OnCommand(kIdClearAll, [this] { ClearAll(); });
    OnCommand(kIdPublish, [this] { Publish(); });
    // A click needs no action, since Publish reads the state of the box.
    OnCommand(kIdMultiple, [] {});
}

void CLaunchPoll::Box(const char* key, unsigned style) {
    plat::ui::MessageBox(texts_[key], texts_["Caption"], style, Handle());
}

void CLaunchPoll::AddOption() {
    // Checked before the prompt opens, so that nobody types an option that cannot be added.
    if (const char* refusal = CheckCanAddOption(rows_.size())) return Box(refusal, MB_OK);
    COptionDlg ask(this, languageFile_);
    const std::optional<std::string> text = ask.Ask();
    // No text means the prompt ended without an answer, and nothing changes.
    if (!text) return;
    if (const char* refusal = CheckNewOption(*text, rows_)) return Box(refusal, MB_OK | MB_ICONINFORMATION);
    // Taken before push_back, so it is the index of the new entry: with two options present, the
    // third gets row 2 in both places.
    const long row = static_cast<long>(rows_.size());
    rows_.push_back(*text);
    list_->InsertItem(row, U8(RowLetter(row)));
    // rows_ keeps the wire form for JoinOptions; only the display is converted back.
    list_->SetItem(row, 1, U8(FromWire(*text)));
}

void CLaunchPoll::DeleteOption() {
    // Starting from -1 searches from the first row on; the result is -1 when nothing is selected.
    const long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
    list_->DeleteItem(row);
    rows_.erase(rows_.begin() + row);
    // Letters follow the position, so each option behind the deleted one moves up by one letter.
    Relabel();
}

void CLaunchPoll::Relabel() {
    for (size_t i = 0; i < rows_.size(); ++i) list_->SetItem(static_cast<long>(i), 0, U8(RowLetter(i)));
}

void CLaunchPoll::ClearAll() {
    // The stored values are reset along with the controls, so both describe the same empty poll.
    subject_.clear();
    description_.clear();
    days_ = 1;
    multiple_ = false;
    rows_.clear();
    list_->DeleteAllItems();
    // ChangeValue sets the text without sending a text event, which SetValue would send.
    static_cast<wxTextCtrl*>(FindWindow(kIdSubject))->ChangeValue(wxString());
    static_cast<wxTextCtrl*>(FindWindow(kIdDescription))->ChangeValue(wxString());
    static_cast<wxTextCtrl*>(FindWindow(kIdDays))->ChangeValue("1");
    static_cast<wxCheckBox*>(FindWindow(kIdMultiple))->SetValue(false);
}

void CLaunchPoll::Publish() {
    subject_ =
        ToWireCut(Utf8(static_cast<wxTextCtrl*>(FindWindow(kIdSubject))->GetValue()), kLaunchSubjectMax);
    description_ = ToWireCut(Utf8(static_cast<wxTextCtrl*>(FindWindow(kIdDescription))->GetValue()),
                             kLaunchDescriptionMax);
    long long days = 0;
    // An empty field, or digits too many for a long long, fails to convert and counts as 0 days.
    if (!static_cast<wxTextCtrl*>(FindWindow(kIdDays))->GetValue().ToLongLong(&days)) days = 0;
    multiple_ = static_cast<wxCheckBox*>(FindWindow(kIdMultiple))->GetValue();
    // On refusal the fields read so far stay stored, but the next press reads them all again.
    if (const char* refusal = CheckPublish(subject_, days, rows_.size())) return Box(refusal, MB_OK);
    // Narrowed only after CheckPublish has seen the full value; cutting it to int earlier could
    // turn a huge number into a small one that passes.
    days_ = static_cast<int>(days);
    optionsText_ = JoinOptions(rows_);
    // The results must be complete before this line, as IDOK tells the caller to use them.
    EndDialog(IDOK);
}
