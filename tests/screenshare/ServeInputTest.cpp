// Keyboard and pointer events of a viewer reach a window of the shared display as sent; keys a viewer
// holds when it leaves are let go; nothing arrives while remote input is not allowed.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) must come after GoogleTest.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VncViewer.h"
#include "XvfbDisplay.h"
#include "scrServer.h"
#include "scrSockConnect.h"

namespace {

// 32 bits a pixel at depth 24 in little-endian true colour, with red, green and blue at shifts 16,
// 8 and 0. No test here looks at pixels; a viewer just needs some format to connect with.
const PixelFormat kRgb888{32, 24, 0, 1, 255, 255, 255, 16, 8, 0};

// One key or button event as the window saw it. Button events leave `keysym` at 0 and key events
// leave `button` at 0.
struct Recorded {
    int type;
    KeySym keysym;  // keys: the symbol with the state applied
    unsigned button;
    int x, y;
};

// A focused window that records the input it gets, on a private Xvfb served on a loopback port.
struct InputRig {
    // The order of these members matters: they are destroyed in reverse, so the listener, whose
    // callback uses `server`, goes first and the display goes last.
    XvfbDisplay x{320, 240, 24};
    scrServer server;
    scrSockConnect listener;
    Window window = 0;

    // Without a working Xvfb the constructor stops early and `window` stays 0, so each test
    // asserts `x.Ok()` before it does anything else.
    explicit InputRig(bool allowInput) {
        if (!x.Ok()) return;
        Display* d = x.Get();
        server.SetDisplayName(x.Name());
        server.SetRemoteInputAllowed(allowInput);
        // Port 0 lets the system pick a free port, which the tests then read from
        // `listener.Port()`.
        listener.Init([this](std::unique_ptr<ScrSocket> s) { server.AddClient(std::move(s), true, true); }, 0,
                      true);
        window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 150, 0, 0, 0xFFFFFF);
        // Pointer motion is not selected, so a viewer's move without a button change leaves no
        // record.
        XSelectInput(d, window, KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask);
        XMapWindow(d, window);
        // The window must be viewable before it can take the focus, or XSetInputFocus fails with
        // BadMatch; this round trip makes sure the map request was handled. Key events then go to
        // this window wherever the pointer is.
        XSync(d, False);
        XSetInputFocus(d, window, RevertToParent, CurrentTime);
        XSync(d, False);
    }

    // Events of the window until `count` arrived (or 5 s passed), pumping the viewer meanwhile.
    std::vector<Recorded> Collect(size_t count, VncViewer* viewer) {
        std::vector<Recorded> events;
        Display* d = x.Get();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (events.size() < count && std::chrono::steady_clock::now() < deadline) {
            // Stopping at `count` leaves later events queued for the next call. After Sentinel,
            // for example, Collect(1) takes the press of 'z' and leaves its release.
            while (XPending(d) && events.size() < count) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == KeyPress || e.type == KeyRelease) {
                    char text[8];
                    KeySym sym = 0;
                    // XLookupString applies the modifiers in the event's state, so the keycode of
                    // 'a' reads as XK_A while Shift is down. The text it writes is not used.
                    XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
                    events.push_back({e.type, sym, 0, e.xkey.x, e.xkey.y});
                } else if (e.type == ButtonPress || e.type == ButtonRelease) {
                    events.push_back({e.type, 0, e.xbutton.button, e.xbutton.x, e.xbutton.y});
                }
            }
            if (viewer)
                viewer->Pump(20);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // On a time-out this holds fewer than `count` events, so callers check the size before
        // they index.
        return events;
    }

    // A key typed locally, after everything the viewer sent has been handled by the server (an answered
    // full update request proves it): the next recorded event shows what got through before.
    void Sentinel(VncViewer& viewer) {
        int before = viewer.Updates();
        viewer.RequestFull();
        viewer.PumpUntil([&] { return viewer.Updates() > before; }, 5000);
        Display* d = x.Get();
        // XTest types through the rig's own X connection and not through scrServer, so this key
        // arrives even when remote input is forbidden.
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_z), True, CurrentTime);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_z), False, CurrentTime);
        XSync(d, False);
    }
};

bool IsKey(const Recorded& e, int type, KeySym sym) {
    return e.type == type && e.keysym == sym;
}

}  // namespace

// Twelve events are expected: eight from keys, counting the press and release of the added Shift,
// and four from buttons.
TEST(ServeInput, KeysAndPointerArriveAsSent) {
    InputRig rig(true);
    ASSERT_TRUE(rig.x.Ok());
    VncViewer viewer(rig.listener.Port(), "raw", kRgb888);
    ASSERT_TRUE(viewer.Connected());
    viewer.Key(XK_a, true);
    viewer.Key(XK_a, false);
    viewer.Key(XK_A, true);  // needs Shift, which is pressed for it and let go after
    viewer.Key(XK_A, false);
    viewer.Key(XK_b, true);
    viewer.Key(XK_b, false);
    // Mask 0 with no button held only moves the pointer, so nothing is recorded. The window sits
    // at 0,0 without a border, so its coordinates equal those of the screen.
    viewer.Pointer(30, 40, 0);
    viewer.Pointer(30, 40, 1);
    viewer.Pointer(31, 41, 0);
    // Bit n-1 of the mask stands for button n: 4 is bit 2, hence button 3 below.
    viewer.Pointer(50, 60, 4);
    viewer.Pointer(50, 60, 0);
    std::vector<Recorded> events = rig.Collect(12, &viewer);
    ASSERT_GE(events.size(), 12u);
    size_t i = 0;
    EXPECT_TRUE(IsKey(events[i++], KeyPress, XK_a));
    EXPECT_TRUE(IsKey(events[i++], KeyRelease, XK_a));
    EXPECT_TRUE(IsKey(events[i++], KeyPress, XK_Shift_L));
    EXPECT_TRUE(IsKey(events[i++], KeyPress, XK_A));
    EXPECT_TRUE(IsKey(events[i++], KeyRelease, XK_Shift_L));
    // The release of 'A' comes without Shift: it reads as 'a'.
    EXPECT_TRUE(IsKey(events[i++], KeyRelease, XK_a));
    EXPECT_TRUE(IsKey(events[i++], KeyPress, XK_b));
    EXPECT_TRUE(IsKey(events[i++], KeyRelease, XK_b));
    EXPECT_EQ(events[i].type, ButtonPress);
    EXPECT_EQ(events[i].button, 1u);
    EXPECT_EQ(events[i].x, 30);
    EXPECT_EQ(events[i++].y, 40);
    // The release reports 31,41 and not 30,40: the pointer has to be moved to the message's
    // position before the button changes.
    EXPECT_EQ(events[i].type, ButtonRelease);
    EXPECT_EQ(events[i].x, 31);
    EXPECT_EQ(events[i++].y, 41);
    EXPECT_EQ(events[i].type, ButtonPress);
    EXPECT_EQ(events[i].button, 3u);
    EXPECT_EQ(events[i].x, 50);
    EXPECT_EQ(events[i++].y, 60);
    EXPECT_EQ(events[i].type, ButtonRelease);
    EXPECT_EQ(events[i].button, 3u);
}

TEST(ServeInput, KeysHeldWhenTheViewerLeavesAreReleased) {
    InputRig rig(true);
    ASSERT_TRUE(rig.x.Ok());
    {
        VncViewer viewer(rig.listener.Port(), "raw", kRgb888);
        ASSERT_TRUE(viewer.Connected());
        viewer.Key(XK_Control_L, true);
        viewer.Key(XK_q, true);
        viewer.Pointer(20, 20, 1);
        // Waiting for all three presses makes sure they reached the window before the viewer goes;
        // the end of this scope then destroys the viewer with two keys and a button still down.
        std::vector<Recorded> down = rig.Collect(3, &viewer);
        ASSERT_EQ(down.size(), 3u);
    }
    // There is no viewer left to pump, so Collect merely sleeps between its looks at the queue.
    std::vector<Recorded> up = rig.Collect(3, nullptr);
    ASSERT_EQ(up.size(), 3u);
    int keyReleases = 0, buttonReleases = 0;
    for (const Recorded& e : up) {
        // Releases are counted by kind, so the test does not depend on the order in which they are
        // let go.
        keyReleases += e.type == KeyRelease;
        buttonReleases += e.type == ButtonRelease;
    }
    EXPECT_EQ(keyReleases, 2);
    EXPECT_EQ(buttonReleases, 1);
}

TEST(ServeInput, NothingArrivesWhileRemoteInputIsNotAllowed) {
    InputRig rig(false);
    ASSERT_TRUE(rig.x.Ok());
    VncViewer viewer(rig.listener.Port(), "raw", kRgb888);
    ASSERT_TRUE(viewer.Connected());
    viewer.Key(XK_c, true);
    viewer.Key(XK_c, false);
    viewer.Pointer(30, 30, 1);
    viewer.Pointer(30, 30, 0);
    rig.Sentinel(viewer);
    // X delivers events in order, so anything of the viewer's that got through would be queued
    // ahead of 'z' and be returned here instead.
    std::vector<Recorded> events = rig.Collect(1, &viewer);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(IsKey(events[0], KeyPress, XK_z));
}

TEST(ServeInput, ForbiddingInputTakesItFromConnectedViewers) {
    InputRig rig(true);
    ASSERT_TRUE(rig.x.Ok());
    VncViewer viewer(rig.listener.Port(), "raw", kRgb888);
    ASSERT_TRUE(viewer.Connected());
    viewer.Key(XK_d, true);
    viewer.Key(XK_d, false);
    // This shows that input worked at first, and it empties the queue so that the events of 'd'
    // cannot be mistaken for something sent after the ban.
    ASSERT_EQ(rig.Collect(2, &viewer).size(), 2u);
    rig.server.SetRemoteInputAllowed(false);
    viewer.Key(XK_e, true);
    viewer.Key(XK_e, false);
    rig.Sentinel(viewer);
    std::vector<Recorded> events = rig.Collect(1, &viewer);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(IsKey(events[0], KeyPress, XK_z));
}

// Mask 8 is bit 3, button 4, and mask 16 is bit 4, button 5. Each notch is a press and a release
// at once, so two notches and the sentinel's press make five events; letting go of the mask adds
// none.
TEST(ServeInput, TheWheelTurnsOneNotchOnThePressEdgeOnly) {
    InputRig rig(true);
    ASSERT_TRUE(rig.x.Ok());
    VncViewer viewer(rig.listener.Port(), "raw", kRgb888);
    ASSERT_TRUE(viewer.Connected());
    viewer.Pointer(40, 40, 8);
    viewer.Pointer(41, 40, 8);  // still held: no second notch
    viewer.Pointer(42, 40, 0);
    viewer.Pointer(42, 40, 16);
    viewer.Pointer(42, 40, 0);
    rig.Sentinel(viewer);
    std::vector<Recorded> events = rig.Collect(5, &viewer);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].type, ButtonPress);
    EXPECT_EQ(events[0].button, 4u);
    EXPECT_EQ(events[1].type, ButtonRelease);
    EXPECT_EQ(events[1].button, 4u);
    EXPECT_EQ(events[2].type, ButtonPress);
    EXPECT_EQ(events[2].button, 5u);
    EXPECT_EQ(events[3].type, ButtonRelease);
    EXPECT_TRUE(IsKey(events[4], KeyPress, XK_z));
}

TEST(ServeInput, ClipboardTextTravelsBothWaysWithoutCarriageReturns) {
    InputRig rig(true);
    ASSERT_TRUE(rig.x.Ok());
    Display* d = rig.x.Get();
    VncViewer viewer(rig.listener.Port(), "raw", kRgb888);
    ASSERT_TRUE(viewer.Connected());
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False), property = XInternAtom(d, "TEST_CLIP", False);

    // Viewer to local: the server owns the clipboard with the viewer's text, unchanged.
    viewer.CutTextToServer("from the viewer\r\n");
    // The private display starts without a clipboard owner, so any owner shows that the server has
    // taken the viewer's text.
    ASSERT_TRUE(viewer.PumpUntil([&] { return XGetSelectionOwner(d, clipboard) != None; }, 5000));
    // The owner is asked to store its text in `property` of the rig's window and to answer with
    // SelectionNotify. The viewer is pumped while waiting.
    XConvertSelection(d, clipboard, XA_STRING, property, rig.window, CurrentTime);
    std::string local;
    viewer.PumpUntil(
        [&] {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                // A property of None means the owner refused the conversion; the wait then goes
                // on, and `local` stays empty if no text ever comes.
                if (e.type != SelectionNotify || e.xselection.property == None) continue;
                Atom type;
                int format;
                unsigned long count, after;
                unsigned char* data = nullptr;
                // The length is in 32-bit units, so up to 16384 bytes are read, and True deletes
                // the property once it is read in full. Xlib allocates `data`, which must go back
                // through XFree.
                XGetWindowProperty(d, rig.window, property, 0, 4096, True, AnyPropertyType, &type, &format,
                                   &count, &after, &data);
                if (data) local.assign(reinterpret_cast<char*>(data), count);
                if (data) XFree(data);
                return true;
            }
            return false;
        },
        5000);
    EXPECT_EQ(local, "from the viewer\r\n");

    // Local to viewer: a program takes the clipboard; the viewer gets its text without carriage returns.
    const std::string text = "line one\r\nline two";
    // From here the test itself plays the owning program, so the loop below must answer selection
    // requests while it pumps the viewer.
    XSetSelectionOwner(d, clipboard, rig.window, CurrentTime);
    XSync(d, False);
    EXPECT_TRUE(viewer.PumpUntil(
        [&] {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != SelectionRequest) continue;
                XSelectionRequestEvent& r = e.xselectionrequest;
                XSelectionEvent reply{};
                reply.type = SelectionNotify;
                reply.requestor = r.requestor;
                reply.selection = r.selection;
                reply.target = r.target;
                reply.time = r.time;
                // None tells the requestor that a target is refused. Only XA_STRING is served, but
                // every request gets a reply, so the requestor is not left waiting.
                reply.property = None;
                if (r.target == XA_STRING) {
                    XChangeProperty(d, r.requestor, r.property, XA_STRING, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
                    reply.property = r.property;
                }
                XSendEvent(d, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
                XFlush(d);
            }
            // The 18 characters of `text` arrive as 17, with "\r\n" turned into "\n".
            return viewer.CutText() == "line one\nline two";
        },
        5000))
        << "viewer got: " << viewer.CutText();
}
