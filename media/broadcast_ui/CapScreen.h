#pragma once
// CCapScreen: the small dialog of the screen broadcast: send one picture of the desktop, or start and
// stop a continuous broadcast. It is dragged by any point; it cannot be closed while a continuous
// broadcast runs.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/DialogTemplate.h"

struct LangKey;

class CCapScreen : public plat::ui::TemplateDialog {
public:
    enum { kSendOne = 1025, kContinue = 2176, kExit = 2177, kStatus = 1094 };
    // What the dialog asks of the meeting and the main window; an empty operation does nothing.
    struct Links {
        std::function<void(bool continuous, plat::ui::Hwnd notify)> setBroadcast;
        std::function<void()> stop;
        std::function<bool()> inMeeting;      // logged in and in a meeting
        std::function<void()> announceStart;  // floor command 6009 with the own user id
        std::function<void()> announceEnd;    // floor command 6008 with the own user id
        std::function<void(const std::string& text)> sendText;
        std::function<void(bool minimised)> minimiseMainWindow;
        std::function<bool()> canCapture;        // the X11 desktop by default
        std::function<void(uint32_t ms)> pause;  // a sleep by default
    };

    CCapScreen(wxWindow* parent, Links links);
    // Texts, and the main window minimised (what initialising the dialog does).
    void Init();
    // The buttons and the close (also for tests).
    void SendOne();
    void ToggleContinuous();
    void Close();
    void SendDone();
    bool Continuous() const;

private:
    // False (and says so) when the desktop cannot be captured here.
    bool CheckCapture();
    // The language's text for key, else the fallback.
    std::string Text(const LangKey& key, const char* fallback) const;
    void SetStatus(const std::string& text);

    Links links_;
    wxPoint dragFrom_;
};
