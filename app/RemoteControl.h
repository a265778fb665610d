#pragma once
// The main window's side of desktop sharing between two users: the prompt for a request to watch the own
// desktop, the relay connection for a viewer the user agreed to, the viewer program for a share the user
// asked for, and remote control of the own desktop switched on and off (button 2067).
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "msg/MessageRegistry.h"

class ClientLoginDealer;
class scrServer;

class RemoteControl {
public:
    static constexpr int kButtonId = 2067;
    // The most the UI thread waits for the viewers to go when remote control stops.
    static constexpr uint32_t kViewersGoneWaitMs = 5000;

    struct Parts {
        ClientLoginDealer* dealer = nullptr;
        // The screen-sharing server; null in a second copy of the program, which serves no desktop.
        scrServer* server = nullptr;
        // The conference server as the configuration names it now (host, TCP port).
        std::function<std::pair<std::string, int>()> conferenceServer;
        // The viewer program (the launcher beside the program).
        std::string viewerProgram;
        // Starts a program with exactly these arguments; the default spawns it without a shell.
        std::function<bool(const std::vector<std::string>& argv)> startProgram;
        // Shows the remote-control button's label.
        std::function<void(const std::string& utf8)> setButtonLabel;
        // The window the prompts stack over.
        plat::ui::Hwnd owner{};
    };

    explicit RemoteControl(Parts parts);
    // Waits for the relay connections still being set up.
    ~RemoteControl();
    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

    // Binds the core's three messages (11016 to 11018) of the main window to the handlers below.
    void Install(plat::ui::Hwnd mainWindow);

    // UI thread. A user asks to watch the own desktop: Yes or No, answered to the server.
    void OnScreenViewRequest(uint32_t requester);
    // The user asked refused.
    void OnScreenViewRefused(uint32_t user);
    // A share starts: serve a viewer we agreed to, or start the viewer program for a share we watch.
    void OnScreenViewStart(uint32_t sharer, uint32_t viewer);
    // Button 2067.
    void OnRemoteControl();
    // Command 32842: ask user to let us watch its desktop.
    void RequestScreenView(uint32_t user);

    bool RemoteControlOn() const { return remoteControlOn_; }
    // The button's label for the current state, in the current language.
    std::string ButtonLabel() const;
    // Relabels the button (after a language change).
    void RefreshLabel();
    // Waits until no relay connection is being set up, at most timeoutMs; true when none is.
    bool AwaitRelaysDone(uint32_t timeoutMs);

    // The viewer program's arguments: program, "/shared", "/myid", own id, "/otherid", sharer, host:port.
    static std::vector<std::string> ViewerArguments(const std::string& program, uint32_t ownId,
                                                    uint32_t sharer, const std::string& host, int port);

private:
    void StartRelay(uint32_t viewer);

    Parts parts_;
    bool remoteControlOn_ = false;
    // Viewers the user agreed to and not yet served, one entry per consent (UI thread only).
    std::multiset<uint32_t> consented_;
    struct Relay {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex relaysLock_;
    std::vector<Relay> relays_;  // finished ones are joined when the next one starts
    std::atomic<int> relaysRunning_{0};

    // Viewer programs started by the default startProgram, reaped by a thread that looks every
    // kReapEveryMs while any is running (it ends when none is).
    static constexpr int kReapEveryMs = 500;
    void WatchViewer(pid_t pid);
    void ReapViewers();
    std::mutex viewersLock_;
    std::condition_variable viewersChanged_;
    std::vector<pid_t> viewers_;
    bool reaping_ = false, stopReaping_ = false;
    std::thread reaper_;

public:
    // Viewer programs started and not yet reaped.
    size_t ViewersRunning();
};
