/*
 * Runs the broadcast dialog, whose buttons drive the capture, the meeting messages and the main
 * window through the Links callbacks. Init sets the texts and minimises the main window, and Close
 * restores it. SendOne disables both send buttons until the capture's done message reaches
 * SendDone, while ToggleContinuous switches between starting and stopping. No flag records a
 * running continuous broadcast: the label of the kContinue button is that state, and Continuous
 * reads it.
 */
#include "CapScreen.h"

#include <wx/button.h>
#include <wx/stattext.h>

#include <chrono>
#include <thread>

#include "DesktopPicture.h"
#include "ScreenSource.h"
#include "base/LangText.h"
#include "msg/MessageBox.h"

namespace {

using plat::ui::ControlKind;

plat::ui::DialogTemplate CapTemplate() {
    return {"Screen broadcast",
            180,
            44,
            {
                {ControlKind::Button, CCapScreen::kSendOne, "Send one", 6, 6, 52, 14},
                {ControlKind::Button, CCapScreen::kContinue, "Send continuously", 62, 6, 70, 14},
                {ControlKind::Button, CCapScreen::kExit, "Exit", 136, 6, 38, 14},
                {ControlKind::LabelCenter, CCapScreen::kStatus, "", 6, 26, 168, 10},
            }};
}

}  // namespace

CCapScreen::CCapScreen(wxWindow* parent, Links links)
    : TemplateDialog(parent, CapTemplate()), links_(std::move(links)) {
    // canCapture and pause are called without a test, so they need defaults; the other links are
    // tested before use.
    if (!links_.canCapture) links_.canCapture = [] { return broadcast::CanCaptureDesktop(); };
    if (!links_.pause)
        links_.pause = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    OnCommand(kSendOne, [this] { SendOne(); });
    OnCommand(kContinue, [this] { ToggleContinuous(); });
    OnCommand(kExit, [this] { Close(); });
    // Close here is the dialog's own method, not the wxWindow one, which would raise this event
    // again.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Close(); });
    plat::ui::SetHandler(Handle(), broadcast::WM_SCREENSENDDONE, [this](plat::ui::WPARAM, plat::ui::LPARAM) {
        SendDone();
        return plat::ui::LRESULT{0};
    });
    // Any point of the dialog drags it, as its caption would.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        // Keeps the pointer's distance from the dialog's corner: pointer at (110, 70) and dialog
        // at (100, 50) give (10, 20), so moving the pointer to (150, 90) puts the dialog at (140,
        // 70).
        dragFrom_ = ClientToScreen(e.GetPosition()) - GetPosition();
        CaptureMouse();
    });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        if (HasCapture() && e.Dragging()) Move(ClientToScreen(e.GetPosition()) - dragFrom_);
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
        if (HasCapture()) ReleaseMouse();
    });
    // wxWidgets requires a window that captures the mouse to handle its loss; by then there is
    // nothing left to release.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
}

std::string CCapScreen::Text(const LangKey& key, const char* fallback) const {
    std::string text = GetLangText(key);
    return text.empty() ? fallback : text;
}

void CCapScreen::SetStatus(const std::string& text) {
    FindWindow(kStatus)->SetLabel(wxString::FromUTF8(text));
}

void CCapScreen::Init() {
    SetTitle(wxString::FromUTF8(Text(LangKey{"caps_screen", "CapsScreen"}, "Screen broadcast")));
    FindWindow(kSendOne)->SetLabel(wxString::FromUTF8(Text(LangKey{"ST", "SendOne"}, "Send one")));
    FindWindow(kContinue)->SetLabel(
        wxString::FromUTF8(Text(LangKey{"ST", "SendContinue"}, "Send continuously")));
    FindWindow(kExit)->SetLabel(wxString::FromUTF8(Text(LangKey{"ST", "Exit"}, "Exit")));
    if (links_.minimiseMainWindow) links_.minimiseMainWindow(true);
}

bool CCapScreen::Continuous() const {
    // Both sides must come from the same language text: relabelling the button, as Init does,
    // changes the state that Close and ToggleContinuous act on.
    return FindWindow(kContinue)->GetLabel().utf8_string() ==
           Text(LangKey{"ST", "StopSendContinue"}, "Stop sending");
}

bool CCapScreen::CheckCapture() {
    if (links_.canCapture()) return true;
    plat::ui::MessageBox(Text(LangKey{"caps_screen", "CannotCapture"},
                              "The desktop cannot be captured here: screen broadcast needs an X11 session."),
                         Text(LangKey{"caps_screen", "CapsScreen"}, "Screen broadcast"),
                         plat::ui::MB_ICONINFORMATION, Handle());
    return false;
}

void CCapScreen::SendOne() {
    if (!CheckCapture()) return;
    // The dialog stays hidden through the request and for 60 ms after it, which keeps it out of a
    // picture grabbed in that time.
    Hide();
    if (links_.setBroadcast) links_.setBroadcast(false, Handle());
    links_.pause(60);
    SetStatus(Text(LangKey{"ST", "Sending"}, "Sending..."));
    // The done message is posted, so it is handled after this method returns and SendDone cannot
    // enable the buttons too early.
    FindWindow(kSendOne)->Disable();
    FindWindow(kContinue)->Disable();
    Show();
}

void CCapScreen::SendDone() {
    FindWindow(kSendOne)->Enable();
    FindWindow(kContinue)->Enable();
    SetStatus("");
}

void CCapScreen::ToggleContinuous() {
    if (!Continuous()) {
        // An empty inMeeting counts as not being in a meeting.
        if (!links_.inMeeting || !links_.inMeeting()) return;
        if (!CheckCapture()) return;
        // The empty handle leaves no window to notify, so SendDone plays no part here; the same
        // button ends the broadcast.
        if (links_.setBroadcast) links_.setBroadcast(true, plat::ui::Hwnd{});
        Move(-100, -100);
        SetStatus(Text(LangKey{"ST", "Sending"}, "Sending..."));
        FindWindow(kContinue)->SetLabel(
            wxString::FromUTF8(Text(LangKey{"ST", "StopSendContinue"}, "Stop sending")));
        FindWindow(kSendOne)->Disable();
        if (links_.announceStart) links_.announceStart();
        return;
    }
    if (links_.stop) links_.stop();
    FindWindow(kContinue)->SetLabel(
        wxString::FromUTF8(Text(LangKey{"ST", "SendContinue"}, "Send continuously")));
    FindWindow(kSendOne)->Enable();
    if (links_.sendText)
        links_.sendText(Text(LangKey{"caps_screen", "ScreenBroadcastStopped"}, "Screen broadcast stopped"));
    SetStatus("");
}

void CCapScreen::Close() {
    if (Continuous()) return;
    Hide();
    if (links_.minimiseMainWindow) links_.minimiseMainWindow(false);
    if (links_.sendText)
        links_.sendText(Text(LangKey{"caps_screen", "ScreenBroadcastStopped"}, "Screen broadcast stopped"));
    if (links_.announceEnd) links_.announceEnd();
}
