#pragma once
// CAVSettingDlg: the three-page audio/video set-up wizard: a greeting, a microphone test (the user hears
// themselves through the local loop while a level meter moves), and a last page; its check box decides
// whether it runs again at the next start ("run_wiz:"). The first and last pages show the camera preview:
// the pictures sent to the dialog with WM_VIDEOSIZE and WM_VIDEOFRAME.
#include <functional>
#include <string>
#include <vector>

#include "AudioRecorder.h"
#include "meeting/ClientConfig.h"
#include "ui/DialogTemplate.h"

class wxGauge;
namespace display {
class CDrawDisp;
}

// What the wizard works with, all owned elsewhere; an empty function or a null pointer is skipped.
struct AudioWizardLinks {
    CAudioRecorder* recorder = nullptr;         // the meeting core's audio source
    std::function<void(bool on)> setLocalLoop;  // the meeting core's local audio loop
    std::function<void()> previewToMain;        // camera preview back to the main window's own video window
    std::function<void()> showVolumeForm;       // shows the volume dialog (button 1025)
    std::function<void()> openSystemMixer;      // the system's volume control (button 1026)
    ClientConfig* config = nullptr;
    std::vector<std::string> captureDevices;  // names from the capture-device enumeration
};

class CAVSettingDlg : public plat::ui::TemplateDialog {
public:
    enum {
        kNext = 1092,
        kCancel = 1093,
        kText = 1094,
        kBack = 1095,
        kCamera = 1096,
        kRunAgain = 1098,
        kMeter = 1099,
        kDevices = 1017,
        kSenior = 1026,
        kAdjustVolume = 1025,
        kAdjustCamera = 1097,
        kDisplay = 2139
    };
    static constexpr uint32_t kLevelMessage = 0x8410;  // level meter reading from the capture thread

    CAVSettingDlg(wxWindow* parent, AudioWizardLinks links);
    ~CAVSettingDlg() override;

    // Starts on page 1, fills the device list and the check box, sets the texts; modal.
    int Run();
    void SetLang();
    int Page() const { return page_; }
    void Next();
    void Back();
    void Close();
    void RunAgainClicked();
    wxGauge* Meter() const;
    display::CDrawDisp* Display() const { return display_; }

private:
    void Open();
    void LayOut();
    void StopTest();
    void HookMeter(bool on);

    AudioWizardLinks links_;
    display::CDrawDisp* display_ = nullptr;  // a child window
    int page_ = 0;
    bool meterHooked_ = false;
};
