#include "AVSettingDlg.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gauge.h>

#include "MixerControl.h"
#include "base/LangText.h"

namespace {

using plat::ui::ControlKind;
constexpr char kSection[] = "avsetting_info";

plat::ui::DialogTemplate FormTemplate() {
    return {"Setup",
            300,
            200,
            {
                {ControlKind::Label, CAVSettingDlg::kText, "", 10, 10, 280, 110},
                {ControlKind::Label, CAVSettingDlg::kCamera, "", 10, 10, 120, 40},
                {ControlKind::ComboBox, CAVSettingDlg::kDevices, "", 10, 54, 120, 60, plat::ui::kReadOnly},
                {ControlKind::Custom, CAVSettingDlg::kDisplay, "", 140, 10, 150, 112},
                {ControlKind::Custom, CAVSettingDlg::kMeter, "", 10, 126, 280, 10},
                {ControlKind::Button, CAVSettingDlg::kAdjustVolume, "Adjust volume", 10, 142, 90, 14},
                {ControlKind::Button, CAVSettingDlg::kSenior, "Advanced", 110, 142, 90, 14},
                {ControlKind::Button, CAVSettingDlg::kAdjustCamera, "Adjust camera", 10, 142, 90, 14},
                {ControlKind::CheckBox, CAVSettingDlg::kRunAgain, "Run at the next start", 10, 162, 200, 12},
                {ControlKind::Button, CAVSettingDlg::kBack, "Back", 130, 180, 50, 14},
                {ControlKind::DefaultButton, CAVSettingDlg::kNext, "Next", 185, 180, 50, 14},
                {ControlKind::Button, CAVSettingDlg::kCancel, "Skip", 240, 180, 50, 14},
            }};
}

// A language text replaces the first text of a control only where the language has one.
void SetText(wxWindow* w, const std::string& text) {
    if (w && !text.empty()) w->SetLabel(wxString::FromUTF8(text));
}

}  // namespace

CAVSettingDlg::CAVSettingDlg(wxWindow* parent, AudioWizardLinks links)
    : TemplateDialog(parent, FormTemplate()), links_(std::move(links)) {
    wxWindow* place = FindWindow(kMeter);
    const wxRect r = place->GetRect();
    place->SetId(wxID_ANY);
    place->Hide();
    new wxGauge(this, kMeter, 100, r.GetPosition(), r.GetSize());
    if (wxWindow* display = FindWindow(kDisplay)) display->SetBackgroundColour(*wxBLACK);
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
    plat::ui::SetHandler(Handle(), kLevelMessage, [this](plat::ui::WPARAM level, plat::ui::LPARAM) {
        if (wxGauge* meter = Meter())
            meter->SetValue(static_cast<int>(std::min<plat::ui::WPARAM>(level, 100)));
        return 0;
    });
}

CAVSettingDlg::~CAVSettingDlg() {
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
    if (wxWindow* display = FindWindow(kDisplay)) display->SetSize(FromDIP(wxSize(320, 240)));
    if (auto* devices = dynamic_cast<wxComboBox*>(FindWindow(kDevices))) {
        devices->Clear();
        for (const std::string& name : links_.captureDevices) devices->Append(wxString::FromUTF8(name));
        const int chosen = links_.config ? links_.config->cap_device : 0;
        if (links_.captureDevices.empty()) {
            devices->Append("N/A");
            devices->SetSelection(0);
        } else {
            devices->SetSelection(
                chosen >= 0 && chosen < static_cast<int>(links_.captureDevices.size()) ? chosen : 0);
        }
    }
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(kRunAgain)))
        box->SetValue(links_.config && links_.config->run_wiz != 0);
    SetLang();
    LayOut();
}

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
    for (int id : all) show({id}, false);
    show({kText, kNext}, true);
    if (page_ == 1) {
        show({kCancel}, true);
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
        HookMeter(true);
        if (wxGauge* meter = Meter()) meter->SetValue(50);
        if (links_.previewToMain) links_.previewToMain();
        if (links_.setLocalLoop) links_.setLocalLoop(true);
        if (links_.recorder) links_.recorder->Start();
        Refresh();
    } else if (page_ == 3) {
        show({kCancel}, false);
        label(kText, "\n" + GetLangText(kSection, "YouHaveComplete") + "\n\n\n" +
                         GetLangText(kSection, "IfYourCamera"));
        label(kNext, GetLangText(kSection, "Complete"));
        HookMeter(false);
    }
    Layout();
}

void CAVSettingDlg::StopTest() {
    if (links_.recorder) links_.recorder->Stop();
    if (links_.setLocalLoop) links_.setLocalLoop(false);
}

void CAVSettingDlg::HookMeter(bool on) {
    if (!links_.recorder || on == meterHooked_) return;
    meterHooked_ = on;
    if (!on) {
        links_.recorder->UnhookAudioRecEvent(this);
        return;
    }
    const plat::ui::Hwnd target = Handle();
    links_.recorder->HookAudioRecEvent(this, [target](const char* pcm, int bytes) {
        const int level = mixer::LevelOf(reinterpret_cast<const short*>(pcm), bytes / 2);
        plat::ui::PostMessage(target, kLevelMessage, static_cast<plat::ui::WPARAM>(level), 0);
        return 0;
    });
}

void CAVSettingDlg::Next() {
    if (page_ == 2) StopTest();
    if (page_ == 3) return Close();
    ++page_;
    LayOut();
}

void CAVSettingDlg::Back() {
    if (page_ == 2) StopTest();
    page_ = std::max(1, page_ - 1);
    LayOut();
}

void CAVSettingDlg::Close() {
    HookMeter(false);
    StopTest();
    page_ = 1;
    LayOut();
    EndDialog(plat::ui::IDCANCEL);
}

void CAVSettingDlg::RunAgainClicked() {
    auto* box = dynamic_cast<wxCheckBox*>(FindWindow(kRunAgain));
    if (!links_.config || !box) return;
    links_.config->run_wiz = box->GetValue() ? 1 : 0;
    links_.config->Save();
}
