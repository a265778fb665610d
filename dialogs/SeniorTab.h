#pragma once
// CSeniorTab: the options page of ports, reconnects, sounds, capture resolution and drawing. The sound
// files are chosen, cleared and tried out here; the play and time-stamp actions are the program's.
#include <wx/panel.h>

#include <functional>
#include <string>

#include "OptionSettings.h"

class CMLListCtrl;
class wxComboBox;

class CSeniorTab : public wxPanel {
public:
    static constexpr int IDC_RETRIES = 501, IDC_TCP_PORT = 409, IDC_UDP_PORT = 500, IDC_UDP_SOUND = 505,
                         IDC_RESOLUTION = 603, IDC_ADD_SYS_TIME = 604, IDC_DX_DRAW = 2143, IDC_SOUNDS = 508,
                         IDC_BROWSE = 507, IDC_DELETE = 600, IDC_PLAY = 601, IDS_RETRIES = 503,
                         IDS_TCP_PORT = 502, IDS_UDP_PORT = 504, IDS_RESOLUTION = 602, IDS_PORTS = 506,
                         IDS_SOUNDS = 509;

    struct Actions {
        std::function<bool(const std::string& path)> play;  // plays a WAV file without waiting
        std::function<void(bool on)> setTimeStamp;          // the own video's time stamp, at once
        // Asks for a WAV file; empty when cancelled (tests give their own).
        std::function<std::string()> chooseFile;
    };

    CSeniorTab(wxWindow* parent, Actions actions);
    void SetLang();
    void LoadSettings(const SeniorTabValues& values);
    SeniorTabValues SaveSettings() const;

    // The sound list's chosen row (-1 none) and the three buttons (public for tests).
    void ChooseRow(long row) { chosen_ = row; }
    void OnBrowse();
    void OnDelete();
    void OnPlay();
    std::string SoundFile(long row) const;

private:
    Actions actions_;
    CMLListCtrl* sounds_ = nullptr;
    wxComboBox* resolution_ = nullptr;
    long chosen_ = -1;
};
