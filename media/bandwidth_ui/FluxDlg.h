#pragma once
// CFluxDlg: the live traffic of the meeting connection, refreshed once a second while it is visible:
// TCP and UDP sent and received, camera video sent and main-place video received, in kbit/s.
#include <functional>
#include <string>

#include <wx/timer.h>

#include "ui/DialogTemplate.h"

class wxStaticText;

class CFluxDlg : public plat::ui::TemplateDialog {
public:
    // The six rates in kbit/s, in the order shown; an empty one reads 0.
    struct Rates {
        std::function<double()> tcpSend, tcpRecv, udpSend, udpRecv, videoSend, videoRecv;
    };
    static constexpr int kTimerMs = 1000;

    CFluxDlg(wxWindow* parent, Rates rates);
    // With "flux_test": the title "FluxTest".
    void SetLang(const std::string& section);
    // The text of one refresh (negative rates shown as 0).
    std::string FormatRates() const;
    // The timer's work: refreshes the text while the window is visible.
    void OnTick();
    wxStaticText* Text() const { return text_; }

private:
    Rates rates_;
    wxStaticText* text_ = nullptr;
    wxTimer timer_;
};
