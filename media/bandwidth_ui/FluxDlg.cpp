/*
 * Shows six traffic rates as text that a repeating timer renews. The owner supplies each rate as a
 * callback; OnTick has FormatRates call them and puts the resulting lines into one static text.
 * The constructor starts the timer, so refreshing needs no further call once the dialog is shown.
 */
#include "FluxDlg.h"

#include <wx/panel.h>
#include <wx/stattext.h>

#include <cstdio>

#include "base/LangText.h"

namespace {

plat::ui::DialogTemplate FluxTemplate() {
    return {"流量统计(数据需要10到60秒时间稳定):", 190, 110, {}};
}

double Read(const std::function<double()>& rate) {
    // Calling an empty std::function throws, so a rate without a callback counts as 0.
    const double v = rate ? rate() : 0;
    return v < 0 ? 0 : v;
}

constexpr char kSection[] = "flux_test";
constexpr char kFormats[] = "wsprintf_set";

// The format text of the key, else the key's own words.
std::string Label(const LangKey& key, const char* fallback) {
    std::string text = GetLangText(key);
    return text.empty() ? fallback : text;
}

}  // namespace

CFluxDlg::CFluxDlg(wxWindow* parent, Rates rates)
    : TemplateDialog(parent, FluxTemplate()), rates_(std::move(rates)), timer_(this, 1) {
    // A sole child would be stretched over the whole dialog: the text sits on a panel that fills it.
    const wxSize client = GetClientSize();
    auto* panel = new wxPanel(this, wxID_ANY, wxPoint(0, 0), client);
    // Without auto-resizing the control keeps its area when the text changes, 20 pixels in from
    // each edge of the panel.
    text_ = new wxStaticText(panel, wxID_ANY, "", wxPoint(20, 20), wxSize(client.x - 40, client.y - 40),
                             wxST_NO_AUTORESIZE);
    // The dialog font at the 12-pixel height the design names (9 points at 96 dots an inch).
    wxFont font = GetFont();
    font.SetPointSize(9);
    font.SetWeight(wxFONTWEIGHT_NORMAL);
    text_->SetFont(font);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTick(); });
    timer_.Start(kTimerMs);
}

void CFluxDlg::SetLang(const std::string& section) {
    if (section != kSection) return;
    const std::string title = GetLangText(kSection, "FluxTest");
    if (!title.empty()) SetTitle(wxString::FromUTF8(title));
}

std::string CFluxDlg::FormatRates() const {
    struct Line {
        LangKey key;
        const char* fallback;
        const std::function<double()>* rate;
        const char* end;
    };
    // The table's order is the display order. The double line break after the UDP received rate
    // sets the video lines apart from the transport lines.
    const Line lines[] = {
        {LangKey{kFormats, "TCPSendFlux"}, "TCP sent: ", &rates_.tcpSend, "kbps\n"},
        {LangKey{kFormats, "TCPRecFlux"}, "TCP received: ", &rates_.tcpRecv, "kbps\n"},
        {LangKey{kFormats, "UDPSendFlux"}, "UDP sent: ", &rates_.udpSend, "kbps\n"},
        {LangKey{kFormats, "UDPRecFlux"}, "UDP received: ", &rates_.udpRecv, "kbps\n\n"},
        {LangKey{kFormats, "VideoSendFlux"}, "Video sent: ", &rates_.videoSend, "kbps\n"},
        {LangKey{kFormats, "MainVideoRecFlux"}, "Main video received: ", &rates_.videoRecv, "kbps\n"},
    };
    std::string text;
    for (const Line& line : lines) {
        char number[64];
        // One decimal is kept: a TCP send rate of 12.34 with no translation gives "TCP sent:
        // 12.3kbps".
        std::snprintf(number, sizeof number, "%.1f", Read(*line.rate));
        text += Label(line.key, line.fallback) + number + line.end;
    }
    return text;
}

void CFluxDlg::OnTick() {
    // The timer keeps running while the window is hidden; returning here spares the rate callbacks
    // and the formatting.
    if (!IsShown()) return;
    text_->SetLabel(wxString::FromUTF8(FormatRates()));
}
