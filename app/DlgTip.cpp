/*
 * Slides the notice in with one-shot timers: Start gives TipMotion the screen size, the window
 * size and the time, and each Tick asks it for the next step and arms the timer again until the
 * stay is over. A button press and the expiry both run the action and then End, after which ended_
 * turns later ticks and presses into no-ops. The text is painted by hand, while the buttons are
 * ordinary child windows.
 */
#include "DlgTip.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stopwatch.h>

#include "base/LangText.h"

namespace {

const wxColour kFace(0xFF, 0xFF, 0xE1);  // light yellow
const wxColour kText(0x00, 0x00, 0xFF);  // blue

wxString Wx(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

}  // namespace

CDlgTip::CDlgTip(wxWindow* parent, Clock clock)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(260, 110),
               wxBORDER_SIMPLE | wxSTAY_ON_TOP),
      clock_(clock ? std::move(clock)
                   : Clock([] { return static_cast<uint32_t>(wxGetLocalTimeMillis().GetLo()); })),
      timer_(this) {
    // wxAutoBufferedPaintDC requires this style; OnPaint must then clear the whole background
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(kFace);
    ok_ = new wxButton(this, 1, Wx(GetLangText("common", "Agree")));
    cancel_ = new wxButton(this, 2, Wx(GetLangText("common", "Cancel")));
    for (wxButton* b : {ok_, cancel_}) b->SetBackgroundColour(kFace);
    ok_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Press(1); });
    cancel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Press(2); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok_, 0, wxRIGHT, 6);
    buttons->Add(cancel_, 0, wxRIGHT, 6);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->AddStretchSpacer();
    top->Add(buttons, 0, wxEXPAND | wxBOTTOM, 6);
    SetSizer(top);
    Bind(wxEVT_PAINT, &CDlgTip::OnPaint, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    // Dragged by any point.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        dragFrom_ = e.GetPosition();
        CaptureMouse();
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
        if (HasCapture()) ReleaseMouse();
    });
    // Grabbed at (10, 20) inside the notice, with the pointer now at (500, 400) on the screen, the
    // notice moves to (490, 380).
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        if (e.Dragging() && HasCapture()) Move(ClientToScreen(e.GetPosition()) - dragFrom_);
    });
    // wxWidgets asserts when a window that captured the mouse does not handle losing it, so even
    // an empty handler is needed.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
}

CDlgTip::~CDlgTip() = default;

void CDlgTip::SetText(const std::wstring& text) {
    text_ = text;
    Refresh();
}

void CDlgTip::SetOKText(const std::string& utf8) {
    ok_->SetLabel(Wx(utf8));
}

void CDlgTip::Start() {
    const wxRect screen = wxDisplay(static_cast<unsigned>(0)).GetGeometry();
    const wxSize size = GetSize();
    motion_.Start(screen.width, screen.height, size.x, size.y, clock_());
    Move(motion_.X(), motion_.Y());
    Show();
    Layout();
    timer_.Start(static_cast<int>(motion_.Period()), wxTIMER_ONE_SHOT);
}

void CDlgTip::Tick() {
    if (ended_) return;
    switch (motion_.Tick(clock_())) {
        case TipMotion::Step::kMoved:
            Move(motion_.X(), motion_.Y());
            timer_.Start(static_cast<int>(motion_.Period()), wxTIMER_ONE_SHOT);
            break;
        case TipMotion::Step::kArrived:
            // No move here, so a notice that was dragged away is not pulled back.
            timer_.Start(static_cast<int>(motion_.Period()), wxTIMER_ONE_SHOT);
            break;
        case TipMotion::Step::kExpired:
            if (action_) action_->OnCancel();
            End();
            break;
    }
}

void CDlgTip::Press(int button) {
    if (ended_) return;
    if (action_) (button == 1 ? action_->OnOK() : action_->OnCancel());
    End();
}

void CDlgTip::End() {
    ended_ = true;
    timer_.Stop();
    Hide();
    // A top-level window is deleted only later, at idle time, so the handler that called End can
    // still return through this object.
    Destroy();
}

void CDlgTip::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(kFace));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(kText);
    const wxString text(text_.c_str());
    const wxSize client = GetClientSize();
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, (client.x - extent.x) / 2, (client.y - extent.y - 10) / 2 - 12);
}
