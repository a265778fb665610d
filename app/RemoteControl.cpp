/*
 * Handles both sides of a desktop share on the UI thread and leaves the slow work to other
 * threads. As sharer, a Yes to a request records a consent, and the later start message uses it up
 * and runs a relay on its own thread. As viewer, the start message launches the viewer program,
 * whose process is collected by a reaper thread. Relays and viewers each have their own lock, and
 * the destructor joins all these threads.
 */
#include "RemoteControl.h"

#include <sys/wait.h>

#include <chrono>

#include "ScreenRelay.h"
#include "base/AppLogger.h"
#include "base/LangText.h"
#include "msg/MessageBox.h"
#include "msg/MessageLoop.h"
#include "protocol/ClientLoginDealer.h"
#include "protocol/CoreMessages.h"
#include "scrServer.h"
#include "sys/Process.h"

RemoteControl::RemoteControl(Parts parts) : parts_(std::move(parts)) {
    if (!parts_.startProgram) {
        // Only this default hands the process to the reaper; a startProgram supplied by the caller
        // has to look after its own processes.
        parts_.startProgram = [this](const std::vector<std::string>& argv) {
            const plat::SpawnResult started = plat::SpawnProcess(argv);
            if (started.ok()) WatchViewer(started.pid);
            return started.ok();
        };
    }
}

RemoteControl::~RemoteControl() {
    {
        // The flag is set under the lock the reaper waits with, so the wake-up cannot be missed.
        // The lock is released before the join because the reaper needs it to finish.
        std::lock_guard<std::mutex> hold(viewersLock_);
        stopReaping_ = true;
    }
    viewersChanged_.notify_all();
    if (reaper_.joinable()) reaper_.join();
    std::lock_guard<std::mutex> hold(relaysLock_);
    // Joining under the lock cannot deadlock, as the relay threads never take it.
    for (Relay& r : relays_) r.thread.join();
}

void RemoteControl::WatchViewer(pid_t pid) {
    std::lock_guard<std::mutex> hold(viewersLock_);
    viewers_.push_back(pid);
    // A running reaper finds the new process on its next pass, at most about kReapEveryMs later.
    if (reaping_) return;
    // Assigning to a std::thread that is still joinable would end the program. Joining with the
    // lock held is fine, since the old thread cleared reaping_ under this lock and does not take
    // it again.
    if (reaper_.joinable()) reaper_.join();  // the last one found nothing left and has ended
    reaping_ = true;
    reaper_ = std::thread([this] { ReapViewers(); });
}

void RemoteControl::ReapViewers() {
    std::unique_lock<std::mutex> hold(viewersLock_);
    while (!stopReaping_) {
        // waitpid with WNOHANG returns 0 while the process runs. The process id (it ended) or -1
        // (it cannot be waited for) both drop the entry, so a failing id is not polled forever.
        std::erase_if(viewers_, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
        if (viewers_.empty()) break;
        viewersChanged_.wait_for(hold, std::chrono::milliseconds(kReapEveryMs),
                                 [this] { return stopReaping_; });
    }
    // Still under the lock held since the list was found empty, so WatchViewer cannot add a
    // process to a reaper that is about to end.
    reaping_ = false;
}

size_t RemoteControl::ViewersRunning() {
    std::lock_guard<std::mutex> hold(viewersLock_);
    return viewers_.size();
}

void RemoteControl::Install(plat::ui::Hwnd mainWindow) {
    using plat::ui::LPARAM;
    using plat::ui::WPARAM;
    plat::ui::SetHandler(mainWindow, WM_SCREENVIEWREQUEST, [this](WPARAM user, LPARAM) {
        OnScreenViewRequest(uint32_t(user));
        return 0;
    });
    plat::ui::SetHandler(mainWindow, WM_SCREENVIEWREFUSED, [this](WPARAM user, LPARAM) {
        OnScreenViewRefused(uint32_t(user));
        return 0;
    });
    plat::ui::SetHandler(mainWindow, WM_SCREENVIEWSTART, [this](WPARAM sharer, LPARAM viewer) {
        OnScreenViewStart(uint32_t(sharer), uint32_t(viewer));
        return 0;
    });
}

void RemoteControl::OnScreenViewRequest(uint32_t requester) {
    const int answer =
        LangMessageBox("AllowConnection", plat::ui::MB_YESNO | plat::ui::MB_ICONQUESTION, parts_.owner);
    if (answer == plat::ui::IDYES) {
        // Recorded before the acceptance is sent, so the start message that follows finds the
        // consent.
        consented_.insert(requester);
        parts_.dealer->AcceptScreenView(requester);
    } else {
        parts_.dealer->RefuseScreenView(requester);
    }
}

void RemoteControl::OnScreenViewRefused(uint32_t) {
    LangMessageBox("UnableConnection", plat::ui::MB_OK, parts_.owner);
}

void RemoteControl::OnScreenViewStart(uint32_t sharer, uint32_t viewer) {
    AppLogger& log = AppLogger::Instance();
    const uint32_t own = parts_.dealer->OwnUserId();
    // Without an own user id neither role can be matched, so the message is ignored.
    if (own == 0) return;
    if (sharer == own) {
        if (!parts_.server) return;
        // The desktop goes only to a viewer the user agreed to, once for each consent.
        auto consent = consented_.find(viewer);
        if (consent == consented_.end()) {
            log.Printf("screen view of user %u without consent refused", viewer);
            return;
        }
        // Erasing by iterator removes a single entry. If user 7 was agreed to twice, the set holds
        // {7, 7} and one start leaves {7}; erasing by value would drop both.
        consented_.erase(consent);
        StartRelay(viewer);
    } else if (viewer == own) {
        const auto [host, port] = parts_.conferenceServer();
        if (!parts_.startProgram(ViewerArguments(parts_.viewerProgram, own, sharer, host, port)))
            log.Printf("viewer program %s could not be started", parts_.viewerProgram.c_str());
    }
}

// Reads the address and own id on the calling thread and copies them into the relay's thread, so
// later configuration changes do not touch a relay under way.
void RemoteControl::StartRelay(uint32_t viewer) {
    const auto address = parts_.conferenceServer();
    const auto host = address.first;
    const auto port = address.second;
    const uint32_t own = parts_.dealer->OwnUserId();
    scrServer* server = parts_.server;
    std::lock_guard<std::mutex> hold(relaysLock_);
    // Clears out finished relays first. Each must be joined before its entry goes, because
    // destroying a joinable std::thread ends the program; with done set, the join is brief.
    std::erase_if(relays_, [](Relay& r) {
        if (!r.done->load()) return false;
        r.thread.join();
        return true;
    });
    // Shared between the entry and the thread, so the flag stays valid when the vector moves its
    // entries.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Counted before the thread exists, so AwaitRelaysDone cannot see 0 between this call and the
    // thread's first step.
    ++relaysRunning_;
    std::thread thread([this, server, host, port, own, viewer, done] {
        screenrelay::ShareWithViewer(*server, host, port, own, viewer);
        --relaysRunning_;
        *done = true;
    });
    relays_.push_back({std::move(thread), std::move(done)});
}

bool RemoteControl::AwaitRelaysDone(uint32_t timeoutMs) {
    return plat::ui::WaitWithMessages([this] { return relaysRunning_.load() == 0; }, timeoutMs);
}

// Toggles remote control. Switching off drops the viewers, waits for them within a limit and then
// tells the dealer, even if some are still there. Switching on asks first: Yes shares with remote
// input, No shares without it, and Cancel leaves everything as it was.
void RemoteControl::OnRemoteControl() {
    scrServer* server = parts_.server;
    if (!server) return;
    if (remoteControlOn_) {
        server->DropAuthViewers();
        server->DropUnauthViewers();
        // Bounded, and serving the calls sent to this thread meanwhile.
        if (!plat::ui::WaitWithMessages(
                [server] { return server->AuthenticatedCount() == 0 && server->PendingCount() == 0; },
                kViewersGoneWaitMs))
            AppLogger::Instance().Write("remote control stopped; some viewers have not gone yet", 1);
        remoteControlOn_ = false;
        RefreshLabel();
        parts_.dealer->StopRemoteControl();
        return;
    }
    const int answer = LangMessageBox("AllowRomoteControl",
                                      plat::ui::MB_YESNOCANCEL | plat::ui::MB_ICONQUESTION, parts_.owner);
    if (answer != plat::ui::IDYES && answer != plat::ui::IDNO) return;
    // Set before the dealer starts remote control, so the user's choice is already in force by
    // then.
    server->SetRemoteInputAllowed(answer == plat::ui::IDYES);
    parts_.dealer->StartRemoteControl();
    remoteControlOn_ = true;
    RefreshLabel();
}

void RemoteControl::RequestScreenView(uint32_t user) {
    if (user != 0) parts_.dealer->RequestScreenView(user);
}

std::string RemoteControl::ButtonLabel() const {
    // The label names what the next press will do, not the present state.
    return remoteControlOn_ ? GetLangText("common", "StopRemoteControl")
                            : GetLangText("common", "RemoteControl");
}

void RemoteControl::RefreshLabel() {
    if (parts_.setButtonLabel) parts_.setButtonLabel(ButtonLabel());
}

std::vector<std::string> RemoteControl::ViewerArguments(const std::string& program, uint32_t ownId,
                                                        uint32_t sharer, const std::string& host, int port) {
    // For own id 7, sharer 9, host "h" and port 5000, the arguments after the program are /shared
    // /myid 7 /otherid 9 h:5000.
    return {program,
            "/shared",
            "/myid",
            std::to_string(ownId),
            "/otherid",
            std::to_string(sharer),
            host + ":" + std::to_string(port)};
}
