/*
 * Builds an options page whose controls are the only store of its values between LoadSettings and
 * SaveSettings. The constructor makes the controls without captions, and SetLang then fills them
 * in. Both sound files live in column 1 of a list with two fixed rows, 0 for entering a meeting
 * and 1 for a message. A click in that list sets chosen_, which Browse, Delete and Play then act
 * on. The time-stamp box also calls its action when ticked, without waiting for SaveSettings.
 */
#include "SeniorTab.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/LangText.h"
#include "controls/MLListCtrl.h"
#include "ui/DlgItems.h"

namespace {

constexpr char kSection[] = "Opt_SeniorTab";

// Returns a UTF-8 path, or an empty string on cancel. The second filter shows all files, so the
// result need not be a WAV file.
std::string AskForWav(wxWindow* parent) {
    wxFileDialog dialog(parent, wxEmptyString, wxEmptyString, "*.wav", "wav file|*.wav|all file|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath().utf8_string() : std::string();
}

}  // namespace

CSeniorTab::CSeniorTab(wxWindow* parent, Actions actions)
    : wxPanel(parent, 408), actions_(std::move(actions)) {
    // With this default in place OnBrowse can call chooseFile unchecked. The play and setTimeStamp
    // actions get no default and are tested before use.
    if (!actions_.chooseFile) actions_.chooseFile = [this] { return AskForWav(this); };
    // Controls belong to the page as their parent and the sizers through SetSizer, so nothing made
    // here is deleted by hand.
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* ports = new wxStaticBoxSizer(new wxStaticBox(this, IDS_PORTS, ""), wxVERTICAL);
    // Four columns hold two label and edit pairs: TCP and UDP port fill the first row, retries and
    // the UDP sound box the second.
    auto* grid = new wxFlexGridSizer(4, 6, 8);
    auto number = [&](int labelId, int editId) {
        grid->Add(new wxStaticText(this, labelId, ""), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxTextCtrl(this, editId, "", wxDefaultPosition, wxSize(70, -1)));
    };
    number(IDS_TCP_PORT, IDC_TCP_PORT);
    number(IDS_UDP_PORT, IDC_UDP_PORT);
    number(IDS_RETRIES, IDC_RETRIES);
    grid->Add(new wxCheckBox(this, IDC_UDP_SOUND, ""), 0, wxALIGN_CENTER_VERTICAL);
    ports->Add(grid, 0, wxALL, 4);
    all->Add(ports, 0, wxEXPAND | wxALL, 8);

    auto* video = new wxBoxSizer(wxHORIZONTAL);
    video->Add(new wxStaticText(this, IDS_RESOLUTION, ""), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    resolution_ =
        new wxComboBox(this, IDC_RESOLUTION, "", wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    // The item's index is the value stored in SeniorTabValues::resolution, so the items must keep
    // the order of ResolutionText.
    for (int i = 0; i < 3; ++i) resolution_->Append(ResolutionText(i));
    video->Add(resolution_, 0, wxRIGHT, 12);
    video->Add(new wxCheckBox(this, IDC_ADD_SYS_TIME, ""), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    video->Add(new wxCheckBox(this, IDC_DX_DRAW, ""), 0, wxALIGN_CENTER_VERTICAL);
    all->Add(video, 0, wxLEFT | wxRIGHT, 8);

    all->Add(new wxStaticText(this, IDS_SOUNDS, ""), 0, wxLEFT | wxTOP, 8);
    sounds_ = new CMLListCtrl(this, IDC_SOUNDS, wxDefaultPosition, wxSize(-1, 80),
                              wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    sounds_->SetColors(wxColour(0, 0, 0), wxColour(0x00, 0x48, 0xDC), wxColour(0xE8, 0xF7, 0xE4), 0, nullptr);
    sounds_->InsertColumn(0, "", wxLIST_FORMAT_LEFT, 100);
    sounds_->InsertColumn(1, "", wxLIST_FORMAT_LEFT, 250);
    // Both rows must exist before SetLang and LoadSettings, which write to them by number.
    sounds_->InsertItem(0, "");
    sounds_->InsertItem(1, "");
    sounds_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        int flags = 0;
        const long row = sounds_->HitTest(e.GetPosition(), flags);
        // A click beside the rows gives -1, so the three buttons then do nothing.
        ChooseRow((flags & wxLIST_HITTEST_ONITEM) ? row : -1);
        // Skip lets the list handle the click too; without it the row would not be selected on
        // screen.
        e.Skip();
    });
    all->Add(sounds_, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    for (int id : {IDC_BROWSE, IDC_DELETE, IDC_PLAY}) buttons->Add(new wxButton(this, id, ""), 0, wxLEFT, 6);
    all->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(all);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, IDC_BROWSE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, IDC_DELETE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnPlay(); }, IDC_PLAY);
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent& e) {
            if (actions_.setTimeStamp) actions_.setTimeStamp(e.IsChecked());
        },
        IDC_ADD_SYS_TIME);
}

// Can run again for another language: it rewrites captions, headings and the event names in column
// 0, but leaves the entered values and the file names in column 1 alone.
void CSeniorTab::SetLang() {
    const std::pair<int, LangKey> labels[] = {{IDS_RETRIES, LangKey{kSection, "ReTimes"}},
                                              {IDS_TCP_PORT, LangKey{kSection, "TCPPort"}},
                                              {IDS_UDP_PORT, LangKey{kSection, "UDPPort"}},
                                              {IDC_UDP_SOUND, LangKey{kSection, "SetUDPAudio"}},
                                              {IDS_RESOLUTION, LangKey{kSection, "SetResolution"}},
                                              {IDC_ADD_SYS_TIME, LangKey{kSection, "AddSysTime"}},
                                              {IDC_DX_DRAW, LangKey{kSection, "DXDraw"}},
                                              {IDC_BROWSE, LangKey{kSection, "AudioBrowse"}},
                                              {IDC_DELETE, LangKey{kSection, "AudioDelete"}},
                                              {IDC_PLAY, LangKey{kSection, "AudioPlay"}},
                                              {IDS_PORTS, LangKey{kSection, "PortSetting"}},
                                              {IDS_SOUNDS, LangKey{kSection, "AudioSetting"}}};
    for (const auto& [id, key] : labels) plat::ui::SetDlgItemText(this, id, GetLangText(key));
    const LangKey headings[] = {LangKey{kSection, "Event"}, LangKey{kSection, "SoundFiles"}};
    for (int c = 0; c < 2; ++c) {
        wxListItem item;
        // With only the text in the mask, SetColumn keeps the column's width and alignment.
        item.SetMask(wxLIST_MASK_TEXT);
        item.SetText(wxString::FromUTF8(GetLangText(headings[c])));
        sounds_->SetColumn(c, item);
    }
    sounds_->SetItemText(0, 0, GetLangText(kSection, "EnterMeeting"));
    sounds_->SetItemText(1, 0, GetLangText(kSection, "Message"));
    // New captions have other widths, so the sizers must place the controls again.
    Layout();
}

void CSeniorTab::LoadSettings(const SeniorTabValues& v) {
    plat::ui::SetDlgItemText(this, IDC_RETRIES, v.retries);
    plat::ui::SetDlgItemText(this, IDC_TCP_PORT, v.tcpPort);
    plat::ui::SetDlgItemText(this, IDC_UDP_PORT, v.udpPort);
    plat::ui::CheckDlgButton(this, IDC_UDP_SOUND, v.udpSound);
    plat::ui::CheckDlgButton(this, IDC_ADD_SYS_TIME, v.addSysTime);
    plat::ui::CheckDlgButton(this, IDC_DX_DRAW, v.dxDraw);
    // A size that matches no item arrives as kNoResolution and leaves the box without a selection,
    // instead of showing a wrong one.
    resolution_->SetSelection(v.resolution == SeniorTabValues::kNoResolution ? wxNOT_FOUND : v.resolution);
    sounds_->SetItemText(0, 1, v.enterSound);
    sounds_->SetItemText(1, 1, v.messageSound);
}

SeniorTabValues CSeniorTab::SaveSettings() const {
    // The control helpers are given a non-const window, but this method only reads through it.
    auto* self = const_cast<CSeniorTab*>(this);
    SeniorTabValues v;
    v.retries = plat::ui::GetDlgItemText(self, IDC_RETRIES);
    v.tcpPort = plat::ui::GetDlgItemText(self, IDC_TCP_PORT);
    v.udpPort = plat::ui::GetDlgItemText(self, IDC_UDP_PORT);
    v.udpSound = plat::ui::IsDlgButtonChecked(self, IDC_UDP_SOUND);
    v.addSysTime = plat::ui::IsDlgButtonChecked(self, IDC_ADD_SYS_TIME);
    v.dxDraw = plat::ui::IsDlgButtonChecked(self, IDC_DX_DRAW);
    const int selection = resolution_->GetSelection();
    // An untouched empty box goes back as kNoResolution, so saving does not replace a capture size
    // the page could not show.
    v.resolution = selection == wxNOT_FOUND ? SeniorTabValues::kNoResolution : selection;
    v.enterSound = SoundFile(0);
    v.messageSound = SoundFile(1);
    return v;
}

// The row must be 0 or 1. The text comes from the list itself, so it includes choices that are not
// saved yet.
std::string CSeniorTab::SoundFile(long row) const {
    return sounds_->GetItemText(row, 1);
}

void CSeniorTab::OnBrowse() {
    if (chosen_ < 0) return;
    const std::string path = actions_.chooseFile();
    // An empty path means the dialog was cancelled, so the old file stays; clearing a sound is
    // left to OnDelete.
    if (!path.empty()) sounds_->SetItemText(chosen_, 1, path);
}

void CSeniorTab::OnDelete() {
    // Only the file name is emptied. The row stays, because SaveSettings finds the sounds by row
    // number, and the file on disk is not touched.
    if (chosen_ >= 0) sounds_->SetItemText(chosen_, 1, "");
}

void CSeniorTab::OnPlay() {
    // Plays what the list shows now, so a file can be tried before it is saved.
    if (chosen_ >= 0 && actions_.play) actions_.play(SoundFile(chosen_));
}
