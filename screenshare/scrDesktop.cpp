/*
 * One thread owns the display connection and repeats a fixed round: drain the X events, take over
 * waiting clipboard text, run UpdateCycle, then sleep in poll until X or Wake has something or a
 * second has passed. Events only mark what happened, in collected_ and a few flags, and
 * UpdateCycle turns those marks into calls on the server, ending with PushUpdate. Startup and
 * Shutdown bracket the round and are also run in the middle of it when the screen size changes.
 * Other threads get their requests in through an eventfd and fields guarded by small mutexes.
 */
#include "scrDesktop.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "CursorPainter.h"
#include "ServerLog.h"
#include "scrServer.h"

namespace {

constexpr const char* kModule = "scrDesktop";
constexpr int kCycleMs = 1000;

// Counts the zero bits below the mask, so 0xFF0000 gives 16. A zero mask has to leave first,
// because the loop would never meet a set bit.
int MaskShift(unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Shifting a mask down to bit 0 leaves the largest value of its channel: a red mask of 0xF800
// gives shift 11 and maximum 31, a green mask of 0x07E0 gives shift 5 and maximum 63.
PixelFormat FormatOf(const plat::screen::ScreenFormat& screen) {
    PixelFormat format;
    format.bitsPerPixel = uint8_t(screen.bitsPerPixel);
    format.depth = uint8_t(screen.depth);
    format.bigEndian = screen.bigEndian ? 1 : 0;
    format.trueColour = 1;
    format.redShift = uint8_t(MaskShift(screen.redMask));
    format.greenShift = uint8_t(MaskShift(screen.greenMask));
    format.blueShift = uint8_t(MaskShift(screen.blueMask));
    format.redMax = uint16_t(screen.redMask >> format.redShift);
    format.greenMax = uint16_t(screen.greenMask >> format.greenShift);
    format.blueMax = uint16_t(screen.blueMask >> format.blueShift);
    return format;
}

}  // namespace

scrDesktop::scrDesktop(scrServer* server, std::string display, bool allowShm)
    : server_(server),
      displayName_(std::move(display)),
      allowShm_(allowShm),
      cursorSource_(displayName_.c_str()) {
    // The eventfd adds up its writes, so several wakes before the thread gets to run cost it a
    // single round. Being non-blocking, it can never hold up either side.
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// The order matters: stop_ is set before the wake so that the woken thread sees it, and the
// descriptor is closed only after the join because the thread polls it until it ends.
scrDesktop::~scrDesktop() {
    SCR_LOG(9, kModule, "killing desktop server");
    stop_ = true;
    Wake();
    thread_.Join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool scrDesktop::Init() {
    SCR_LOG(9, kModule, "initialising desktop server");
    if (wakeFd_ < 0) return false;
    if (!thread_.Start("scr-desktop", plat::ThreadPriority::Normal, [this] { Run(); })) return false;
    // Startup runs on the new thread, so its result has to be waited for. The returned_ flag keeps
    // the wait correct when the thread has notified before this point is reached.
    std::unique_lock<std::mutex> lock(startLock_);
    started_.wait(lock, [this] { return returned_; });
    return startResult_;
}

// Only an interrupted write is repeated. A write refused because the counter is full needs no
// retry, since the descriptor is then readable anyway.
void scrDesktop::Wake() {
    uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// Leaves the text for the desktop thread, which alone uses clipboard_. A newer text replaces one
// that has not been picked up yet.
void scrDesktop::PutClipboardText(const std::string& latin1) {
    {
        std::lock_guard<std::mutex> guard(clipLock_);
        clipText_ = latin1;
        clipPending_ = true;
    }
    Wake();
}

void scrDesktop::DescribeDisplay(ScreenInfo& info) const {
    std::lock_guard<std::mutex> guard(infoLock_);
    info = info_;
}

size_t scrDesktop::FrameBufferSize() const {
    std::lock_guard<std::mutex> guard(infoLock_);
    // Each factor is widened before multiplying, so the product is formed in size_t: 3840 x 2160
    // at 4 bytes is 33177600.
    return size_t(info_.width) * size_t(info_.height) * size_t(info_.format.BytesPerPixel());
}

// Runs on the desktop thread, at the start and again after a change of screen size, so it must set
// afresh whatever an earlier run left behind.
bool scrDesktop::Startup() {
    if (!connection_.Open(displayName_)) {
        SCR_LOG(0, kModule, "unable to open display %s", displayName_.c_str());
        return false;
    }
    Display* display = connection_.Get();
    // A desktop that is being shared keeps its screen saver off for the time being.
    XResetScreenSaver(display);
    if (!grabber_.Open(display, allowShm_)) {
        SCR_LOG(0, kModule, "unsupported screen format");
        // Closed here because Run leaves without calling Shutdown when the first start fails.
        connection_.Close();
        return false;
    }
    SCR_LOG(9, kModule, "bitmap dimensions are %d x %d (%s)", grabber_.Format().width,
            grabber_.Format().height, grabber_.UsingShm() ? "shared memory" : "XGetImage");
    {
        std::lock_guard<std::mutex> guard(infoLock_);
        info_ = ScreenInfo{};
        info_.width = uint16_t(grabber_.Format().width);
        info_.height = uint16_t(grabber_.Format().height);
        info_.format = FormatOf(grabber_.Format());
    }
    Window root = connection_.Root();
    // The window is input-only, one pixel large, outside the screen and ignored by the window
    // manager. It gives the clipboard a window to work with, and DetectWindowMoves skips it.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    window_ = XCreateWindow(display, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                            CWOverrideRedirect, &attributes);
    XStoreName(display, window_, "ScrShare");
    // Makes X report a ConfigureNotify for the root window, from which HandleEvent learns of a new
    // screen size.
    XSelectInput(display, root, StructureNotifyMask);
    hooked_ = SetHook(display, this);
    // Without hooks nobody calls DrawRect, so the server is told to find changes by polling the
    // full screen.
    if (!hooked_) {
        SCR_LOG(0, kModule, "failed to set system hooks");
        server_->SetPollFullScreen(true);
    }
    if (!clipboard_.Open(display, window_)) SCR_LOG(8, kModule, "clipboard changes are not available");
    // X reports only changes made from now on: what was on the clipboard before is never sent.
    initialClipboardSeen_ = true;
    cursor_ = 0;
    // Makes the first cycle report the cursor even if it never moves. With the window positions
    // emptied as well, that cycle only records where windows are and reports no moves.
    cursorChanged_ = true;
    windowPositions_.clear();
    XFlush(display);
    return true;
}

// Whatever uses the display is released first and the connection last. Without an open display
// there is nothing to do.
void scrDesktop::Shutdown() {
    Display* display = connection_.Get();
    if (!display) return;
    if (hooked_) UnSetHook(display);
    hooked_ = false;
    grabber_.Close();
    if (window_) XDestroyWindow(display, window_);
    window_ = 0;
    clipboard_ = plat::screen::SelectionClipboard{};
    connection_.Close();
}

void scrDesktop::Run() {
    bool ok = Startup();
    // Set before the result is published, so that Running() already holds when Init returns true.
    running_ = ok;
    {
        std::lock_guard<std::mutex> guard(startLock_);
        startResult_ = ok;
        returned_ = true;
    }
    started_.notify_all();
    if (!ok) return;
    while (!stop_) {
        Display* display = connection_.Get();
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            HandleEvent(event);
        }
        {
            std::unique_lock<std::mutex> lock(clipLock_);
            if (clipPending_) {
                clipPending_ = false;
                std::string text = std::move(clipText_);
                // Released before the X call, so that a thread in PutClipboardText does not wait
                // for the display.
                lock.unlock();
                clipboard_.Own(text);
            }
        }
        UpdateCycle();
        if (stop_) break;
        XFlush(display);
        // The queries in UpdateCycle may have read events from the socket into Xlib's own queue.
        // The socket would then look idle, and poll would sleep up to a second with events
        // waiting.
        if (XPending(display) > 0) continue;
        pollfd fds[2] = {{connection_.Fd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        int n = poll(fds, 2, kCycleMs);
        if (n < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            // One read sets the counter back to zero, however many wakes it holds.
            while (::read(wakeFd_, &count, sizeof count) < 0 && errno == EINTR) {
            }
        }
        if (fds[0].revents & (POLLERR | POLLHUP)) {
            SCR_LOG(0, kModule, "lost the display connection");
            server_->KillAuthViewers();
            break;
        }
    }
    running_ = false;
    SCR_LOG(9, kModule, "quitting desktop server thread");
    Shutdown();
}

// Each event is offered to the hooks, then to the clipboard, and the first taker ends the matter.
// Only what is left is checked for a resized root window.
void scrDesktop::HandleEvent(XEvent& event) {
    Display* display = connection_.Get();
    if (HookHandleEvent(display, event)) return;
    if (clipboard_.HandleEvent(event, [this](const std::string& text) {
            if (!initialClipboardSeen_ || !running_) return;
            std::string clean;
            // Carriage returns are dropped, so "a\r\nb" goes out as "a\nb".
            for (char c : text)
                if (c != '\r') clean += c;
            server_->SendClipboardText(clean);
        }))
        return;
    if (event.type == ConfigureNotify && event.xconfigure.window == connection_.Root()) {
        ScreenInfo info;
        DescribeDisplay(info);
        // Only noted here. The restart closes the connection this event came from, so it waits for
        // UpdateCycle, when the queue has been drained.
        if (event.xconfigure.width != info.width || event.xconfigure.height != info.height)
            displayChanged_ = true;
    }
}

// Takes edges, not a size. An area reaching past the screen is logged but still used: on a screen
// 1920 wide a right edge of 1930 is cut to 1920.
void scrDesktop::DrawRect(int left, int top, int right, int bottom) {
    ScreenInfo info;
    DescribeDisplay(info);
    if (left < 0 || top < 0 || right > info.width || bottom > info.height)
        SCR_LOG(50, kModule, "update:%d,%dx%d,%d", left, top, right, bottom);
    collected_.AddRect(ScrRect{left, top, right, bottom}.ClippedTo(ScrRect{0, 0, info.width, info.height}));
}

void scrDesktop::CursorChanged(unsigned long serial) {
    cursor_ = serial;
    cursorChanged_ = true;
}

// A restart comes first because the later steps need the new connection. PushUpdate comes last so
// that viewers can send everything this cycle has found.
void scrDesktop::UpdateCycle() {
    if (displayChanged_) {
        SCR_LOG(0, kModule, "display resolution or desktop changed.");
        displayChanged_ = false;
        ScreenInfo old;
        // Copied before the restart, as Startup overwrites info_.
        DescribeDisplay(old);
        Shutdown();
        if (!Startup()) {
            SCR_LOG(0, kModule, "failed to re-start desktop server.");
            server_->KillAuthViewers();
            stop_ = true;
            return;
        }
        ScreenInfo now;
        DescribeDisplay(now);
        SCR_LOG(9, kModule, "SCR: old screen format %dx%dx%d", old.width, old.height,
                old.format.bitsPerPixel);
        SCR_LOG(9, kModule, "SCR: new screen format %dx%dx%d", now.width, now.height,
                now.format.bitsPerPixel);
        if (std::memcmp(&old, &now, sizeof old) != 0 || !(old.format == now.format) ||
            old.width != now.width || old.height != now.height) {
            SCR_LOG(0, kModule, "screen format has changed - disconnecting clients.");
            server_->KillAuthViewers();
            stop_ = true;
            return;
        }
        // Reached only when size and format are unchanged: viewers stay connected and the whole
        // screen counts as changed.
        server_->AddChangedRect(ScrRect{0, 0, now.width, now.height});
        server_->NotePaletteChange();
    }
    Window rootReturn, child;
    int rootX = 0, rootY = 0, winX, winY;
    unsigned mask;
    // The position is asked for in each cycle, so a move without a new cursor shape is noticed
    // too. The query fails while the pointer is on another X screen, and the last position then
    // stays.
    if (XQueryPointer(connection_.Get(), connection_.Root(), &rootReturn, &child, &rootX, &rootY, &winX,
                      &winY, &mask) &&
        (rootX != pointer_.x || rootY != pointer_.y)) {
        pointer_ = ScrPoint{rootX, rootY};
        cursorChanged_ = true;
    }
    if (cursorChanged_) {
        cursorChanged_ = false;
        server_->NoteCursorMove();
    }
    DetectWindowMoves();
    if (!collected_.IsEmpty()) {
        server_->AddChangedRegion(collected_);
        collected_.Clear();
    }
    server_->PushUpdate();
}

// Finds moves by comparing the top-level windows with their places in the previous cycle. A
// 200x100 window with border 1 going from 10,10 to 50,10 is reported as the area 50,10 to 252,112
// copied from 10,10.
void scrDesktop::DetectWindowMoves() {
    Display* display = connection_.Get();
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, connection_.Root(), &rootReturn, &parent, &children, &count)) return;
    std::map<Window, ScrPoint> seen;
    for (unsigned i = 0; i < count; ++i) {
        Window w = children[i];
        if (w == window_) continue;
        XWindowAttributes a;
        // Hidden windows are left out of the new map, so one that is shown again counts as new and
        // not as moved.
        if (!XGetWindowAttributes(display, w, &a) || a.map_state != IsViewable) continue;
        ScrPoint now{a.x, a.y};
        auto it = windowPositions_.find(w);
        if (it != windowPositions_.end() && (it->second.x != now.x || it->second.y != now.y)) {
            int extra = 2 * a.border_width;
            ScrRect moved{now.x, now.y, now.x + a.width + extra, now.y + a.height + extra};
            server_->AddCopiedRect(moved, it->second);
            server_->AddChangedRect(moved);
        }
        seen[w] = now;
    }
    if (children) XFree(children);
    // Replacing the map instead of updating it drops closed windows, so it cannot grow without
    // end.
    windowPositions_ = std::move(seen);
}

// The lock covers grab and copy, so the grabbed rows cannot be replaced in between by another
// holder. The row length passed on is that of the full screen, 7680 bytes at 1920 pixels of 32
// bits. For an empty area or a failed grab `dest` stays untouched.
void scrDesktop::CopyScreenRect(const ScrRect& rect, uint8_t* dest) {
    std::lock_guard<std::mutex> guard(BitmapLock());
    const auto& format = grabber_.Format();
    ScrRect r = rect.ClippedTo(ScrRect{0, 0, format.width, format.height});
    if (r.IsEmpty() || !grabber_.GrabRows(r.top, r.bottom)) return;
    grabber_.CopyOut(r.left, r.top, r.right, r.bottom, dest,
                     size_t(format.width) * size_t(format.bitsPerPixel / 8));
}

bool scrDesktop::Current(plat::screen::CursorImage& image) {
    std::lock_guard<std::mutex> guard(cursorLock_);
    return cursorSource_.Current(image);
}

bool scrDesktop::PointerPosition(ScrPoint& at) {
    if (pointer_.x < 0) return false;  // not queried yet
    at = pointer_;
    return true;
}

ScrRect scrDesktop::CursorArea() {
    plat::screen::CursorImage image;
    if (!Current(image)) return {};
    // The image's position is that of its hot spot. A 24x24 cursor with hot spot 4,4 at 100,50
    // covers 96,46 to 120,70, and at 0,0 clipping leaves 0,0 to 20,20.
    const ScrRect r{image.x - image.hotX, image.y - image.hotY, image.x - image.hotX + image.width,
                    image.y - image.hotY + image.height};
    const auto& format = grabber_.Format();
    cursorRect_ = r.ClippedTo(ScrRect{0, 0, format.width, format.height});
    return cursorRect_;
}

void scrDesktop::CopyCursorArea(uint8_t* dest) {
    plat::screen::CursorImage image;
    if (!Current(image)) return;
    ScreenInfo info;
    DescribeDisplay(info);
    // Taken only after Current and DescribeDisplay have released their own locks, so no two of
    // them are held together here.
    std::lock_guard<std::mutex> guard(BitmapLock());
    PaintCursor(dest, FrameLayout{info.width, info.height, info.format.BytesPerPixel()}, info.format, image,
                ScrPoint{image.x, image.y});
}
