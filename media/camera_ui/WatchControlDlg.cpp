/*
 * Turns button holds and preset choices into numbered camera commands. A table gives each hold
 * button the command for its press, and the release normally sends the next number. Everything
 * leaves through SendCommand, which builds the record and picks the local or the remote route by
 * comparing the target with the own user id. The target also decides which buttons are enabled, so
 * that is worked out again whenever it changes.
 */
#include "camera_ui/WatchControlDlg.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/stattext.h>

#include <string>

#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "camera_ui/HoldButton.h"
#include "meeting/CameraCommand.h"

namespace {

using plat::ui::ControlKind;

struct ButtonSpec {
    int id;
    const char* label;
    int start;  // the command sent at the press; the next number at the release
};

// Every id here needs a placeholder in the template, since the constructor uses the window it
// finds without a test.
constexpr ButtonSpec kButtons[] = {
    {CWatchControlDlg::IDC_U, "U", 1},    {CWatchControlDlg::IDC_D, "D", 3},
    {CWatchControlDlg::IDC_L, "L", 5},    {CWatchControlDlg::IDC_R, "R", 7},
    {CWatchControlDlg::IDC_AU, "AU", 9},  {CWatchControlDlg::IDC_AI, "AI", 11},
    {CWatchControlDlg::IDC_AD, "AD", 13}, {CWatchControlDlg::IDC_FI, "FI", 15},
    {CWatchControlDlg::IDC_FD, "FD", 17}, {CWatchControlDlg::IDC_ZI, "ZI", 19},
    {CWatchControlDlg::IDC_ZD, "ZD", 21},
};

constexpr char kSection[] = "Console";

// The heads of this protocol have no frame for turning right or zooming out.
constexpr char kProtocolWithoutRightAndZoomOut[] = "HTWY";

// Null for an id that is not in the table; the press and release handlers then do nothing.
const ButtonSpec* Spec(int id) {
    for (const ButtonSpec& b : kButtons)
        if (b.id == id) return &b;
    return nullptr;
}

// The Custom entries only reserve rectangles. The constructor puts hold buttons there and takes
// their labels from the table, so the labels are empty here.
plat::ui::DialogTemplate ConsoleTemplate() {
    // Direction pad on the left, lens buttons in pairs on the right, presets below.
    return {"Camera",
            176,
            132,
            {
                {ControlKind::Label, CWatchControlDlg::IDC_CAPTION, "", 6, 4, 164, 10},
                {ControlKind::Custom, CWatchControlDlg::IDC_U, "", 30, 18, 22, 16},
                {ControlKind::Custom, CWatchControlDlg::IDC_L, "", 6, 36, 22, 16},
                {ControlKind::Custom, CWatchControlDlg::IDC_AU, "", 30, 36, 22, 16},
                {ControlKind::Custom, CWatchControlDlg::IDC_R, "", 54, 36, 22, 16},
                {ControlKind::Custom, CWatchControlDlg::IDC_D, "", 30, 54, 22, 16},
                {ControlKind::Custom, CWatchControlDlg::IDC_AI, "", 92, 18, 36, 16},
                {ControlKind::Custom, CWatchControlDlg::IDC_AD, "", 134, 18, 36, 16},
                {ControlKind::Custom, CWatchControlDlg::IDC_FI, "", 92, 36, 36, 16},
                {ControlKind::Custom, CWatchControlDlg::IDC_FD, "", 134, 36, 36, 16},
                {ControlKind::Custom, CWatchControlDlg::IDC_ZI, "", 92, 54, 36, 16},
                {ControlKind::Custom, CWatchControlDlg::IDC_ZD, "", 134, 54, 36, 16},
                {ControlKind::ComboBox, CWatchControlDlg::IDC_PRESET, "", 6, 80, 164, 80},
                {ControlKind::Button, CWatchControlDlg::IDC_RECORDPOS, "Record", 6, 98, 80, 14},
                {ControlKind::Button, CWatchControlDlg::IDC_RESTOREPOS, "Restore", 90, 98, 80, 14},
                {ControlKind::Button, plat::ui::IDCANCEL, "Close", 120, 116, 50, 14},
            }};
}

}  // namespace

CWatchControlDlg::CWatchControlDlg(wxWindow* parent, Links links)
    : TemplateDialog(parent, ConsoleTemplate()), links_(std::move(links)) {
    for (const ButtonSpec& b : kButtons) {
        wxWindow* place = FindWindow(b.id);
        const wxRect r = place->GetRect();
        // The id is freed first, so that Button finds the new control under it and not the hidden
        // placeholder.
        place->SetId(wxID_ANY);
        place->Hide();
        auto* button = new CHoldButton(this, b.id, b.label, r.GetPosition(), r.GetSize());
        button->OnPress([this, id = b.id] { PressButton(id); });
        button->OnRelease([this, id = b.id] { ReleaseButton(id); });
    }
    const std::pair<int, LangKey> labels[] = {{IDC_RECORDPOS, LangKey{kSection, "RecordPos"}},
                                              {IDC_RESTOREPOS, LangKey{kSection, "RestorePos"}}};
    // An empty translation keeps the template's label.
    for (const auto& [id, key] : labels)
        if (const std::string text = GetLangText(key); !text.empty())
            FindWindow(id)->SetLabel(wxString::FromUTF8(text));
    wxComboBox* presets = Presets();
    const wxString position = wxString::FromUTF8(GetLangText(kSection, "Pos"));
    // The entries are the translated word followed by 1 to 12, or the bare number when there is no
    // translation.
    for (int i = 1; i <= kPresets; ++i) presets->Append(position + wxString::Format("%d", i));
    // Selecting from code sends no event, so presetIndex_ stays -1 until the user picks an entry.
    presets->SetSelection(0);
    presets->Bind(wxEVT_COMBOBOX,
                  [this, presets](wxCommandEvent&) { PresetSelected(presets->GetSelection()); });
    OnCommand(IDC_RECORDPOS, [this] { RecordPosition(); });
    OnCommand(IDC_RESTOREPOS, [this] { RestorePosition(); });
    // The target is still 0 here; SetTarget repeats this for the real user.
    ApplyProtocol();
}

CHoldButton* CWatchControlDlg::Button(int id) const {
    return dynamic_cast<CHoldButton*>(FindWindow(id));
}

wxComboBox* CWatchControlDlg::Presets() const {
    return dynamic_cast<wxComboBox*>(FindWindow(IDC_PRESET));
}

void CWatchControlDlg::SetTarget(uint32_t user) {
    target_ = user;
    ApplyProtocol();
}

// Only the own camera's protocol is given in the links, so for another participant's camera both
// buttons stay enabled.
void CWatchControlDlg::ApplyProtocol() {
    const bool own = links_.ownUserId && target_ == links_.ownUserId();
    const bool missing = own && links_.ownProtocol == kProtocolWithoutRightAndZoomOut;
    for (int id : {IDC_R, IDC_ZD})
        if (CHoldButton* b = Button(id)) b->Enable(!missing);
}

void CWatchControlDlg::SetCaption(const std::string& name, int codePage) {
    caption_ = wxString::FromUTF8(ToUtf8(name, codePage));
    SetTitle(caption_);
    if (wxWindow* label = FindWindow(IDC_CAPTION)) label->SetLabel(caption_);
}

// The number travels as decimal text and the value as an integer. The record is a local buffer, so
// the route gets a pointer that is valid only during the call. With no route set the command is
// dropped.
void CWatchControlDlg::SendCommand(int number, uint32_t value) {
    CameraCommand command;
    command.target = target_;
    command.numberText = std::to_string(number);
    command.value = value;
    const auto bytes = command.ToBytes();
    const bool own = links_.ownUserId && target_ == links_.ownUserId();
    const auto& route = own ? links_.execute : links_.send;
    if (route) route(bytes.data(), static_cast<int>(bytes.size()));
}

void CWatchControlDlg::PressButton(int id) {
    const ButtonSpec* b = Spec(id);
    if (!b) return;
    SendCommand(b->start, 0);
    // Flipped after the press is sent, so the release sees the new state. First click: 9 is sent,
    // the flag turns on and the release sends nothing. Second click: 9 is sent again, the flag
    // turns off and the release sends 10.
    if (id == IDC_AU) auxOn_ = !auxOn_;
}

void CWatchControlDlg::ReleaseButton(int id) {
    const ButtonSpec* b = Spec(id);
    if (!b) return;
    // The auxiliary function stays on between its first and its second click.
    if (id == IDC_AU && auxOn_) return;
    // Start and stop numbers are neighbours in the command set: U sends 1 when pressed and 2 when
    // released.
    SendCommand(b->start + 1, 0);
}

void CWatchControlDlg::RecordPosition() {
    wxComboBox* presets = Presets();
    int index = presets->GetSelection();
    // Typed text leaves nothing selected: the entry last chosen is renamed to it.
    if (index == wxNOT_FOUND || presets->GetValue() != presets->GetString(static_cast<unsigned>(index))) {
        const wxString typed = presets->GetValue();
        // Falls back to the first entry when the user has not picked one yet. If the third entry
        // was picked and "Door" typed over it, index 2 is renamed to "Door" and command 23 goes
        // out with value 3.
        index = presetIndex_ < 0 ? 0 : presetIndex_;
        presets->SetString(static_cast<unsigned>(index), typed);
        presets->SetSelection(index);
    }
    // List positions count from 0 and preset numbers from 1.
    SendCommand(kSavePreset, static_cast<uint32_t>(index + 1));
}

void CWatchControlDlg::RestorePosition() {
    wxComboBox* presets = Presets();
    const int index = presets->GetSelection();
    // Typed text that matches no selected entry names no stored position, so nothing is sent;
    // unlike recording, this never renames an entry.
    if (index == wxNOT_FOUND || presets->GetValue() != presets->GetString(static_cast<unsigned>(index)))
        return;
    SendCommand(kRecallPreset, static_cast<uint32_t>(index + 1));
}
