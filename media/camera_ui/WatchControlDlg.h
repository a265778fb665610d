#pragma once
// CWatchControlDlg: the camera console: eleven press-and-hold buttons and a preset selector that turn the
// user's presses into camera commands for the own camera (carried out at once) or another participant's
// (sent through the meeting).
#include <cstdint>
#include <functional>
#include <string>

#include "ui/DialogTemplate.h"

class CHoldButton;
class wxComboBox;
class wxStaticText;

class CWatchControlDlg : public plat::ui::TemplateDialog {
public:
    enum : int {
        IDC_L = 2125,
        IDC_R = 2126,
        IDC_U = 2127,
        IDC_D = 2128,
        IDC_AI = 2129,
        IDC_FI = 2130,
        IDC_ZI = 2131,
        IDC_AD = 2132,
        IDC_FD = 2133,
        IDC_ZD = 2134,
        IDC_AU = 2135,
        IDC_RECORDPOS = 2167,
        IDC_RESTOREPOS = 2168,
        IDC_PRESET = 2169,
        IDC_CAPTION = 2170,
    };
    static constexpr int kPresets = 12;
    static constexpr int kSavePreset = 23, kRecallPreset = 24, kAuxOn = 9, kAuxOff = 10;

    struct Links {
        std::function<uint32_t()> ownUserId;
        // The 24-byte record: carried out on the own camera / sent to the camera's owner.
        std::function<void(const void* record, int length)> execute;
        std::function<void(const void* record, int length)> send;
        // The own camera's protocol (its missing moves are disabled for the own camera).
        std::string ownProtocol;
    };

    CWatchControlDlg(wxWindow* parent, Links links);
    void SetTarget(uint32_t user);
    uint32_t Target() const { return target_; }
    // The name in its code page becomes the title and the label at the top of the window.
    void SetCaption(const std::string& name, int codePage);
    wxString Caption() const { return caption_; }
    void SendCommand(int number, uint32_t value);

    CHoldButton* Button(int id) const;
    wxComboBox* Presets() const;
    // The preset buttons and the selector (also for tests).
    void RecordPosition();
    void RestorePosition();
    void PresetSelected(int index) { presetIndex_ = index; }
    bool AuxOn() const { return auxOn_; }

private:
    void PressButton(int id);
    void ReleaseButton(int id);
    void ApplyProtocol();
    Links links_;
    uint32_t target_ = 0;
    wxString caption_;
    int presetIndex_ = -1;
    bool auxOn_ = false;
};
