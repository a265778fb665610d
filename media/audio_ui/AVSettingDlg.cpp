/*
 * Runs the set-up wizard as one dialog that holds the controls of all its pages, with page_
 * deciding which are visible. Next and Back change page_ and call LayOut, which shows the page's
 * controls and, on page 2, also starts the microphone test; StopTest ends it. During the test the
 * recorder's callback turns captured sound into a level and posts it to the dialog, whose handler
 * moves the gauge. Video messages sent to the dialog are passed on to the preview window.
 */
#include "AVSettingDlg.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gauge.h>

#include "MixerControl.h"
#include "base/LangText.h"
#include "display/DrawDisp.h"
#include "video/VideoFormats.h"

namespace {

using plat::ui::ControlKind;
constexpr char kSection[] = "avsetting_info";

// Several controls overlap on purpose, such as the text and the meter, since LayOut decides which
// are visible together. The two Custom entries only reserve a place, which the constructor fills
// with the real gauge and preview.
plat::ui::DialogTemplate FormTemplate() {
    // The text on the left, the camera picture on the right (sized 320 x 240 pixels on opening).
    return {"Setup",
            400,
            200,
            {
                {ControlKind::Label, CAVSettingDlg::kText, "", 10, 10, 190, 148},
                {ControlKind::Label, CAVSettingDlg::kCamera, "", 10, 10, 120, 40},
                {ControlKind::ComboBox, CAVSettingDlg::kDevices, "", 10, 54, 120, 60, plat::ui::kReadOnly},
                {ControlKind::Custom, CAVSettingDlg::kDisplay, "", 208, 10, 182, 114},
                {ControlKind::Custom, CAVSettingDlg::kMeter, "", 10, 126, 380, 10},
                {ControlKind::Button, CAVSettingDlg::kAdjustVolume, "Adjust volume", 10, 142, 90, 14},
                {ControlKind::Button, CAVSettingDlg::kSenior, "Advanced", 110, 142, 90, 14},
                {ControlKind::Button, CAVSettingDlg::kAdjustCamera, "Adjust camera", 10, 142, 90, 14},
                {ControlKind::CheckBox, CAVSettingDlg::kRunAgain, "Run at the next start", 10, 162, 200, 12},
                {ControlKind::Button, CAVSettingDlg::kBack, "Back", 230, 180, 50, 14},
                {ControlKind::DefaultButton, CAVSettingDlg::kNext, "Next", 285, 180, 50, 14},
                {ControlKind::Button, CAVSettingDlg::kCancel, "Skip", 340, 180, 50, 14},
            }};
}

// Takes a placeholder control out of the way (hidden, without its id) and gives back where it was.
wxRect TakePlace(wxWindow* dialog, int id) {
    wxWindow* place = dialog->FindWindow(id);
    const wxRect r = place->GetRect();
    // The id has to be free before the real control is created with it, or FindWindow could return
    // the hidden placeholder. The id must exist in the template, as the result of the lookup is
    // used unchecked.
    place->SetId(wxID_ANY);
    place->Hide();
    return r;
}

// A language text replaces the first text of a control only where the language has one.
void SetText(wxWindow* w, const std::string& text) {
    if (w && !text.empty()) w->SetLabel(wxString::FromUTF8(text));
}

}  // namespace

CAVSettingDlg::CAVSettingDlg(wxWindow* parent, AudioWizardLinks links)
    : TemplateDialog(parent, FormTemplate()), links_(std::move(links)) {
    const wxRect meter = TakePlace(this, kMeter);
    // The dialog, as parent window, owns the gauge and deletes it. Its range of 100 is the limit
    // that the level handler clamps to.
    new wxGauge(this, kMeter, 100, meter.GetPosition(), meter.GetSize());
    // The camera preview: the video windows' picture area, fed by the frames sent to the dialog.
    const wxRect picture = TakePlace(this, kDisplay);
    display_ = new display::CDrawDisp(this, kDisplay, picture.GetPosition(), picture.GetSize(),
                                      links_.config ? links_.config->dx_draw != 0 : true);
    display_->SetVideoSize(320, 240);
    // Senders know only the dialog's handle, so both video messages are forwarded with their
    // parameters unchanged, and the preview's answer goes back to the sender.
    plat::ui::SetHandler(Handle(), video::WM_VIDEOSIZE, [this](plat::ui::WPARAM w, plat::ui::LPARAM l) {
        return plat::ui::SendMessage(display_->Target(), video::WM_VIDEOSIZE, w, l);
    });
    plat::ui::SetHandler(Handle(), video::WM_VIDEOFRAME, [this](plat::ui::WPARAM w, plat::ui::LPARAM l) {
        return plat::ui::SendMessage(display_->Target(), video::WM_VIDEOFRAME, w, l);
    });
    // Drawing that depends on where the picture is on the screen follows the dialog.
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        if (display_->Drawer()) display_->Drawer()->OnMove();
        // Skip lets the other handlers of the move event run too.
        e.Skip();
    });
    OnCommand(kNext, [this] { Next(); });
    OnCommand(kBack, [this] { Back(); });
    OnCommand(kCancel, [this] { Close(); });
    OnCommand(kRunAgain, [this] { RunAgainClicked(); });
    OnCommand(kAdjustVolume, [this] {
        if (links_.showVolumeForm) links_.showVolumeForm();
    });
    OnCommand(kSenior, [this] {
        if (links_.openSystemMixer) links_.openSystemMixer();
    });
    // The receiving end of the message that HookMeter's callback posts. Levels above 100 are cut
    // to the end of the gauge's range.
    plat::ui::SetHandler(Handle(), kLevelMessage, [this](plat::ui::WPARAM level, plat::ui::LPARAM) {
        if (wxGauge* meter = Meter())
            meter->SetValue(static_cast<int>(std::min<plat::ui::WPARAM>(level, 100)));
        return 0;
    });
}

CAVSettingDlg::~CAVSettingDlg() {
    // The recorder is owned elsewhere and can outlive the dialog, so its callback is taken away
    // before the window goes.
    HookMeter(false);
}

wxGauge* CAVSettingDlg::Meter() const {
    return dynamic_cast<wxGauge*>(FindWindow(kMeter));
}

int CAVSettingDlg::Run() {
    Open();
    return DoModal();
}

void CAVSettingDlg::Open() {
    page_ = 1;
    LayOut();
    // The preview gets the size of the picture, scaled for the screen's DPI, in place of the size
    // that came from the template.
    display_->SetSize(FromDIP(wxSize(320, 240)));
    if (auto* devices = dynamic_cast<wxComboBox*>(FindWindow(kDevices))) {
        devices->Clear();
        for (const std::string& name : links_.captureDevices) devices->Append(wxString::FromUTF8(name));
        const int chosen = links_.config ? links_.config->cap_device : 0;
        if (links_.captureDevices.empty()) {
            devices->Append("N/A");
            devices->SetSelection(0);
        } else {
            // A stored index can point past the list when devices have gone: with 3 stored and 2
            // devices present, the first one is selected.
            devices->SetSelection(
                chosen >= 0 && chosen < static_cast<int>(links_.captureDevices.size()) ? chosen : 0);
        }
    }
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(kRunAgain)))
        box->SetValue(links_.config && links_.config->run_wiz != 0);
    SetLang();
    // SetLang has just put the general texts on the buttons, so the layout runs once more to give
    // page 1 its own, such as \"Skip\" in place of \"Cancel\".
    LayOut();
}

// A title or button without a text in the language keeps the one it has.
void CAVSettingDlg::SetLang() {
    if (!GetLangText(kSection, "VelmoraVideoConference").empty())
        SetTitle(wxString::FromUTF8(GetLangText(kSection, "VelmoraVideoConference")));
    const std::pair<int, LangKey> texts[] = {{kRunAgain, LangKey{kSection, "NextStartRunWard"}},
                                             {kNext, LangKey{kSection, "Next"}},
                                             {kCancel, LangKey{kSection, "Cancel"}},
                                             {kBack, LangKey{kSection, "Back"}},
                                             {kSenior, LangKey{kSection, "Senior"}},
                                             {kAdjustVolume, LangKey{kSection, "AdjustVolume"}},
                                             {kAdjustCamera, LangKey{kSection, "AdjustCamera"}}};
    for (const auto& [id, key] : texts) SetText(FindWindow(id), GetLangText(key));
    SetText(FindWindow(kCamera),
            GetLangText(kSection, "SelectYourCamera") + "\n\n\n" + GetLangText(kSection, "Camera"));
}

void CAVSettingDlg::LayOut() {
    auto show = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            if (wxWindow* w = FindWindow(id)) w->Show(on);
    };
    auto label = [this](int id, const std::string& text) { SetText(FindWindow(id), text); };
    const int all[] = {kMeter, kSenior, kAdjustVolume, kBack, kCamera, kDevices, kAdjustCamera, kDisplay};
    // Hiding these first lets each page name only what it needs. kRunAgain is not in the list and
    // so stays visible on every page; kCancel is not either, which is why page 3 hides it itself.
    for (int id : all) show({id}, false);
    show({kText, kNext}, true);
    if (page_ == 1) {
        show({kCancel, kDisplay}, true);
        label(kText, "\n" + GetLangText(kSection, "Welcome") + "\n\n" +
                         GetLangText(kSection, "BeforeRunThePrograme") + "\n\n" +
                         GetLangText(kSection, "CloseVedio") + "\n\n" + GetLangText(kSection, "SureOpen") +
                         "\n\n" + GetLangText(kSection, "Click"));
        label(kNext, GetLangText(kSection, "Next"));
        label(kCancel, GetLangText(kSection, "Skip"));
    } else if (page_ == 2) {
        show({kMeter, kBack, kSenior, kAdjustVolume, kCancel}, true);
        label(kText, "\n" + GetLangText(kSection, "NowPlease"));
        label(kCancel, GetLangText(kSection, "Cancel"));
        // The hook is set before the recorder starts, so the meter can follow the sound from the
        // first captured block.
        HookMeter(true);
        if (wxGauge* meter = Meter()) meter->SetValue(50);
        if (links_.previewToMain) links_.previewToMain();
        // The loop lets users hear themselves, and StopTest has to switch it off again when the
        // page is left.
        if (links_.setLocalLoop) links_.setLocalLoop(true);
        if (links_.recorder) links_.recorder->Start();
        Refresh();
    } else if (page_ == 3) {
        show({kCancel}, false);
        show({kDisplay}, true);
        label(kText, "\n" + GetLangText(kSection, "YouHaveComplete") + "\n\n\n" +
                         GetLangText(kSection, "IfYourCamera"));
        label(kNext, GetLangText(kSection, "Complete"));
        // Next has already stopped the recorder through StopTest; here the meter's callback goes
        // as well.
        HookMeter(false);
    }
    Layout();
}

// Undoes the recorder start and the local loop of page 2, but leaves the meter's callback to
// HookMeter. Next and Back call it only when leaving page 2, Close on whatever page is showing.
void CAVSettingDlg::StopTest() {
    if (links_.recorder) links_.recorder->Stop();
    if (links_.setLocalLoop) links_.setLocalLoop(false);
}

void CAVSettingDlg::HookMeter(bool on) {
    // Going back from page 2 leaves the meter hooked, so entering that page again returns here
    // instead of registering a second callback.
    if (!links_.recorder || on == meterHooked_) return;
    meterHooked_ = on;
    if (!on) {
        links_.recorder->UnhookAudioRecEvent(this);
        return;
    }
    // The callback runs on the capture thread, so it captures only the handle by value and posts
    // the level; the gauge itself is touched by the message handler alone.
    const plat::ui::Hwnd target = Handle();
    links_.recorder->HookAudioRecEvent(this, [target](const char* pcm, int bytes) {
        // The bytes are 16-bit samples, so 320 bytes count as 160 samples.
        const int level = mixer::LevelOf(reinterpret_cast<const short*>(pcm), bytes / 2);
        plat::ui::PostMessage(target, kLevelMessage, static_cast<plat::ui::WPARAM>(level), 0);
        return 0;
    });
}

void CAVSettingDlg::Next() {
    if (page_ == 2) StopTest();
    // On the last page the button completes the wizard, so page_ does not go past 3.
    if (page_ == 3) return Close();
    ++page_;
    LayOut();
}

void CAVSettingDlg::Back() {
    if (page_ == 2) StopTest();
    // Never goes below page 1.
    page_ = std::max(1, page_ - 1);
    LayOut();
}

// Ends the wizard from any page. The callback goes first, so no further levels are posted while
// the test is being stopped.
void CAVSettingDlg::Close() {
    HookMeter(false);
    StopTest();
    page_ = 1;
    LayOut();
    // The code is the same whether the user finished or skipped, so it does not tell the two
    // apart.
    EndDialog(plat::ui::IDCANCEL);
}

void CAVSettingDlg::RunAgainClicked() {
    auto* box = dynamic_cast<wxCheckBox*>(FindWindow(kRunAgain));
    if (!links_.config || !box) return;
    links_.config->run_wiz = box->GetValue() ? 1 : 0;
    // Saved on the click itself, so the choice holds even if the wizard is then skipped.
    links_.config->Save();
}
