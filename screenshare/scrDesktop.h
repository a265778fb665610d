#pragma once
// The local X screen as the server sees it: a thread with its own X connection that collects drawn
// areas, cursor changes, window moves and clipboard changes, and after every batch of events (or once a
// second) hands them to the viewers and lets each send what it asked for. It also grabs screen areas
// and the cursor for the viewers' framebuffers, on that same thread.
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "RectRegion.h"
#include "ScrHooks.h"
#include "ScreenDesktop.h"
#include "screen/ScreenGrabber.h"
#include "screen/SelectionClipboard.h"
#include "screen/XConnection.h"
#include "sys/Thread.h"

class scrServer;

class scrDesktop : public ScreenDesktop, private HookSink {
public:
    // `display` empty: $DISPLAY. allowShm false grabs with plain XGetImage.
    scrDesktop(scrServer* server, std::string display, bool allowShm = true);
    ~scrDesktop() override;

    bool Init() override;
    bool Running() const override { return running_; }
    void Wake() override;
    void PutClipboardText(const std::string& latin1) override;
    void DescribeDisplay(ScreenInfo& info) const override;
    size_t FrameBufferSize() const override;
    void CopyScreenRect(const ScrRect& rect, uint8_t* dest) override;
    ScrRect CursorArea() override;
    void CopyCursorArea(uint8_t* dest) override;
    unsigned long CurrentCursor() const override { return cursor_; }
    bool Current(plat::screen::CursorImage& image) override;
    bool PointerPosition(ScrPoint& at) override;

private:
    void Run();
    bool Startup();
    void Shutdown();
    void HandleEvent(XEvent& event);
    void UpdateCycle();
    void DetectWindowMoves();
    void DrawRect(int left, int top, int right, int bottom) override;
    void CursorChanged(unsigned long serial) override;

    scrServer* server_;
    std::string displayName_;
    bool allowShm_;
    plat::Thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    int wakeFd_ = -1;

    // Start-up handshake with Init.
    std::mutex startLock_;
    std::condition_variable started_;
    bool returned_ = false;
    bool startResult_ = false;

    // The desktop thread's own.
    plat::screen::XConnection connection_;
    plat::screen::ScreenGrabber grabber_;
    plat::screen::SelectionClipboard clipboard_;
    Window window_ = 0;
    bool hooked_ = false;
    bool initialClipboardSeen_ = false;
    bool cursorChanged_ = false;
    bool displayChanged_ = false;
    RectRegion collected_;
    std::map<Window, ScrPoint> windowPositions_;
    ScrRect cursorRect_;
    std::mutex cursorLock_;  // guards the cursor source's connection
    plat::screen::XCursorImageSource cursorSource_;
    ScrPoint pointer_{-1, -1};

    mutable std::mutex infoLock_;
    ScreenInfo info_;
    std::atomic<unsigned long> cursor_{0};

    std::mutex clipLock_;
    bool clipPending_ = false;
    std::string clipText_;
};
