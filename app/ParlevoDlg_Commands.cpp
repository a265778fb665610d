// The main window's running parts that outlive the initialisation: timer 1 (the UDP hello, once a second
// while logged in), the tray icon with its menu, and the end of the program by a signal (SIGTERM, SIGINT,
// SIGHUP), which runs the same controlled exit on the UI thread.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include <wx/menu.h>

#include "ParlevoApp.h"
#include "ParlevoDlg.h"
#include "TrayIcon.h"
#include "base/AppLogger.h"
#include "base/LangText.h"
#include "dialogs/LoginDialog.h"
#include "meeting/MeetingCore.h"

namespace {

constexpr uintptr_t kHelloTimer = 1;
constexpr uint32_t kHelloPeriodMs = 1000;

// The write end of the pipe the signal handler writes the signal number to.
int signalPipe = -1;

void OnSignal(int number) {
    const unsigned char byte = static_cast<unsigned char>(number);
    if (signalPipe >= 0) [[maybe_unused]] const ssize_t n = ::write(signalPipe, &byte, 1);
}

}  // namespace

void CParlevoDlg::StartCommands() {
    plat::ui::SetTimer(handle_, kHelloTimer, kHelloPeriodMs);

    tray_ = std::make_unique<CNotifyIcon>(*this, [] {
        auto* menu = new wxMenu;
        menu->Append(ID_MENU_LOGIN, "Login");
        menu->Append(ID_MENU_OFFLINE, "OffLine");
        menu->AppendSeparator();
        menu->Append(ID_MENU_EXIT, "Exit");
        return menu;
    });
    tray_->Create(handle_);
    // The tray menu's log-in and offline commands.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            CMeetingCore* core = app_.core.get();
            if (loggedIn_ || !core) return;
            app_.login->DoModal();
            if (loggedIn_) core->RequestMeetingList(core->MeetingState().GetOwnUserId());
        },
        ID_MENU_LOGIN);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            CMeetingCore* core = app_.core.get();
            if (!loggedIn_ || !core) return;
            if (LangMessageBox("MsgMakeSureOffLine", plat::ui::MB_YESNO | plat::ui::MB_ICONQUESTION, handle_) !=
                plat::ui::IDYES)
                return;
            const uint32_t own = core->MeetingState().GetOwnUserId();
            core->OnMediaStopRequest(own, core->MeetingState().GetMeetingId(), CMeetingCore::kMediaAudio);
            core->OnMediaStopRequest(own, core->MeetingState().GetMeetingId(), CMeetingCore::kMediaVideo);
            core->Logout();
        },
        ID_MENU_OFFLINE);

    CatchEndSignals();
}

void CParlevoDlg::OnCommandTimer(uintptr_t id) {
    CMeetingCore* core = app_.core.get();
    if (id == kHelloTimer && loggedIn_ && core) core->SendUdpHello(core->MeetingState().GetOwnUserId());
}

void CParlevoDlg::CatchEndSignals() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    signalPipe = fds[1];
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &action, nullptr);
    // The watcher only hands the signal to the UI thread; the process ends there, by _Exit, so the
    // watcher never meets the static destructors.
    std::thread([this, fd = fds[0]] {
        unsigned char byte = 0;
        while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
        }
        AppLogger::Instance().Write(("signal " + std::to_string(byte) + ": controlled exit.").c_str(), 3);
        CallAfter([this] { ShutDown(-1); });
    }).detach();
}
