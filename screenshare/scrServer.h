#pragma once
// The screen-sharing server: the table of viewer connections (ids 1..127), the shared desktop that lives
// while any viewer is authenticated, the server-wide settings, and the fan-out of desktop events to the
// authenticated viewers. Connections are handed to it already connected (AddClient).
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RectRegion.h"
#include "ScrRect.h"
#include "ScrSocket.h"
#include "scrPasswd.h"

class scrClient;
class ScreenDesktop;

// True for the first process of this user that asks (an exclusive lock on a file in the runtime folder,
// held until the process ends).
bool IsFirstServerInstance();

class scrServer {
public:
    static constexpr int kTableSize = 128;
    using DesktopFactory = std::function<std::shared_ptr<ScreenDesktop>(scrServer*)>;

    scrServer();
    // Drops every viewer and waits for their threads (bounded).
    ~scrServer();
    scrServer(const scrServer&) = delete;
    scrServer& operator=(const scrServer&) = delete;

    // Serves a viewer on the socket (which the server owns from now on, also on failure). Returns its id
    // or -1. Keyboard and pointer rights need remote input to be allowed at this moment.
    int AddClient(std::unique_ptr<ScrSocket> socket, bool authenticated, bool shared, bool keyboard = true,
                  bool pointer = true);
    // Called by a viewer's thread after its handshake: moves it to the authenticated list and gives it a
    // framebuffer on the desktop (made on first need). False when the viewer cannot be served: it is then
    // out of the table and its socket is shut.
    bool Authenticated(uint16_t id);
    // Called by a viewer's thread as its last act on the server. With `client`, only when the slot still
    // holds that viewer (a viewer refused by Authenticated has already lost it, maybe to a newer one).
    void RemoveClient(uint16_t id, const scrClient* client = nullptr);
    void KillClient(uint16_t id);

    int AuthenticatedCount();
    int PendingCount();
    void DropAuthViewers();
    void DropUnauthViewers();
    void KillAuthViewers() { DropAuthViewers(); }
    // Wait until the list is empty, at most `limit`; true when it is. Not from a viewer or desktop thread.
    bool AwaitAuthViewersGone(std::chrono::milliseconds limit = std::chrono::seconds(5));
    bool AwaitUnauthViewersGone(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Waits until every viewer thread has finished, at most `limit`.
    bool AwaitViewerThreadsEnded(std::chrono::milliseconds limit);
    std::vector<uint16_t> CopyAuthenticatedIds();
    bool HasViewer(uint16_t id);
    bool KeyboardEnabled(uint16_t id);
    bool PointerEnabled(uint16_t id);

    // Desktop fan-out, to every authenticated viewer (desktop thread).
    void WakeDesktop();
    void PushUpdate();
    void AddChangedRect(const ScrRect& rect);
    void AddChangedRegion(const RectRegion& region);
    void AddCopiedRect(const ScrRect& rect, const ScrPoint& source);
    void NoteCursorMove();
    void SendClipboardText(const std::string& latin1);
    void NotePaletteChange();
    // Text a viewer sent, onto the local clipboard.
    void SetLocalClipboard(const std::string& latin1);

    // Remote input is off until allowed; forbidding it also takes it from the viewers already there.
    void SetRemoteInputAllowed(bool allowed);
    bool RemoteInputAllowed();

    void SetDesktopName(const char* name);
    std::string DesktopName();
    // The X display to share (empty: $DISPLAY) and how desktops are made (tests plug in their own).
    void SetDisplayName(const std::string& display);
    std::string DisplayName();
    void SetDesktopFactory(DesktopFactory factory);
    bool HasDesktop();

    void SetPassword(const scrPasswd::Obscured& password);
    scrPasswd::Obscured Password();
    void SetViewOnlyPassword(const scrPasswd::Obscured& password);
    scrPasswd::Obscured ViewOnlyPassword();
    // Seconds a connected viewer may stay silent (0: no limit); the handshake has its own limit.
    void SetIdleTimeout(int seconds) { idleTimeout_ = seconds; }
    int IdleTimeout() const { return idleTimeout_; }
    void SetHandshakeTimeoutMs(int ms) { handshakeTimeoutMs_ = ms; }
    int HandshakeTimeoutMs() const { return handshakeTimeoutMs_; }
    void SetConnectPriority(int priority) { connectPriority_ = priority; }
    int ConnectPriority() const { return connectPriority_; }
    void SetPollFullScreen(bool on) { pollFullScreen_ = on; }
    bool PollFullScreen() const { return pollFullScreen_; }
    // The most rectangles one update announces to a viewer without LastRect: the count field's 65,535,
    // lower only where a test needs to reach the limit with a small screen.
    void SetUpdateRectLimit(int limit) { updateRectLimit_ = std::clamp(limit, 1, 65535); }
    int UpdateRectLimit() const { return updateRectLimit_; }

private:
    int FindFreeId();
    void ThreadEnded();
    friend class scrClient;
    template <typename Fn>
    void ForEachAuthenticated(Fn fn);
    void DropList(const std::deque<uint16_t>& list, const char* what);

    std::mutex desktopLock_;
    std::shared_ptr<ScreenDesktop> desktop_;  // viewers' framebuffers share it
    DesktopFactory factory_;

    std::mutex clientsLock_;
    std::condition_variable gone_;
    std::deque<uint16_t> unauthenticated_;
    std::deque<uint16_t> authenticated_;
    std::array<scrClient*, kTableSize> table_{};
    int liveThreads_ = 0;

    std::mutex settingsLock_;
    bool remoteInputAllowed_ = false;
    std::string desktopName_;
    std::string displayName_;
    scrPasswd::Obscured password_;
    scrPasswd::Obscured viewOnlyPassword_;
    std::atomic<int> idleTimeout_{0};
    std::atomic<int> handshakeTimeoutMs_{30000};
    std::atomic<int> connectPriority_{0};
    std::atomic<bool> pollFullScreen_{false};
    std::atomic<int> updateRectLimit_{65535};
};
