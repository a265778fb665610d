// The server on a private Xvfb, seen through libvncclient: every encoding and pixel format decodes to
// exactly what XGetImage reads from the root window, window moves arrive as copies, and viewers that
// change encodings mid-session or use different formats side by side stay exact.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) must come after GoogleTest.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "EncoderTestSupport.h"
#include "VncViewer.h"
#include "XvfbDisplay.h"
#include "scrServer.h"
#include "scrSockConnect.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

const PixelFormat kBgr888BE{32, 24, 1, 1, 255, 255, 255, 0, 8, 16};
const PixelFormat kRgb888{32, 24, 0, 1, 255, 255, 255, 16, 8, 0};
const PixelFormat kRgb565{16, 16, 0, 1, 31, 63, 31, 11, 5, 0};
const PixelFormat kRgb555{16, 15, 0, 1, 31, 31, 31, 10, 5, 0};

// A server for one Xvfb, listening on an ephemeral loopback port; viewers come in as relayed ones.
struct SharedDisplay {
    XvfbDisplay x;
    scrServer server;
    scrSockConnect listener;
    Window root = 0;

    SharedDisplay(int depth, bool allowInput = true) : x(kWidth, kHeight, depth) {
        if (!x.Ok()) return;
        root = DefaultRootWindow(x.Get());
        server.SetDisplayName(x.Name());
        server.SetRemoteInputAllowed(allowInput);
        listener.Init([this](std::unique_ptr<ScrSocket> s) { server.AddClient(std::move(s), true, true); }, 0, true);
        // The pointer sits in the corner, where the comparisons do not look.
        XWarpPointer(x.Get(), None, root, 0, 0, 0, 0, kWidth - 1, kHeight - 1);
        XSync(x.Get(), False);
    }
    int Port() const { return listener.Port(); }

    PixelFormat LocalFormat() const {
        return DefaultDepth(x.Get(), 0) == 16 ? PixelFormat{16, 16, 0, 1, 31, 63, 31, 11, 5, 0}
                                              : PixelFormat{32, 24, 0, 1, 255, 255, 255, 16, 8, 0};
    }

    // Coloured rectangles in a new window, as another program would draw them.
    Window DrawWindow(int x0, int y0, int w, int h, uint32_t seed) {
        Display* d = x.Get();
        Window win = XCreateSimpleWindow(d, root, x0, y0, unsigned(w), unsigned(h), 0, 0, 0x202020);
        XSetWindowAttributes a;
        a.override_redirect = True;
        XChangeWindowAttributes(d, win, CWOverrideRedirect, &a);
        XMapWindow(d, win);
        XSync(d, False);
        Paint(win, w, h, seed);
        return win;
    }

    void Paint(Window win, int w, int h, uint32_t seed) {
        Display* d = x.Get();
        GC gc = XCreateGC(d, win, 0, nullptr);
        std::mt19937 random(seed);
        for (int i = 0; i < 40; ++i) {
            XSetForeground(d, gc, random() & 0xFFFFFF);
            XFillRectangle(d, win, gc, int(random() % unsigned(w)), int(random() % unsigned(h)), 1 + random() % 40,
                           1 + random() % 30);
        }
        XSetForeground(d, gc, 0xFFFFFF);
        for (int i = 0; i < 200; ++i) XDrawPoint(d, win, gc, int(random() % unsigned(w)), int(random() % unsigned(h)));
        XFreeGC(d, gc);
        XSync(d, False);
    }

    // True when the viewer's framebuffer holds, outside the pointer's corner, what the viewer's format
    // makes of every root-window pixel.
    bool Matches(const VncViewer& viewer, std::string* why = nullptr) {
        if (viewer.Width() != kWidth || viewer.Height() != kHeight) return false;
        XImage* image = XGetImage(x.Get(), root, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (!image) return false;
        const PixelFormat local = LocalFormat();
        bool ok = true;
        for (int y = 0; y < kHeight && ok; ++y)
            for (int xx = 0; xx < kWidth && ok; ++xx) {
                if (xx >= kWidth - 32 && y >= kHeight - 32) continue;
                std::vector<uint8_t> want = testfmt::ExpectedPixel(uint32_t(XGetPixel(image, xx, y)), local, viewer.Format());
                if (std::memcmp(viewer.Pixel(xx, y), want.data(), want.size()) != 0) {
                    ok = false;
                    if (why) *why = "first difference at " + std::to_string(xx) + "," + std::to_string(y);
                }
            }
        XDestroyImage(image);
        return ok;
    }

    bool AwaitMatch(VncViewer& viewer, std::string* why) {
        return viewer.PumpUntil([&] { return viewer.Updates() > 0 && Matches(viewer, why); }, 10000);
    }
};

void CheckEncodingsAndFormats(int depth) {
    SharedDisplay shared(depth);
    ASSERT_TRUE(shared.x.Ok()) << "Xvfb did not start";
    const char* encodings[] = {"raw", "rre", "corre", "hextile"};
    const PixelFormat formats[] = {kRgb888, kBgr888BE, kRgb565, kRgb555, kBGR233};
    uint32_t seed = 1;
    for (const char* encoding : encodings)
        for (const PixelFormat& format : formats) {
            SCOPED_TRACE(std::string(encoding) + " " + testfmt::FormatName(format) + " on a " + std::to_string(depth) +
                         "-bit screen");
            VncViewer viewer(shared.Port(), encoding, format);
            ASSERT_TRUE(viewer.Connected());
            std::string why;
            ASSERT_TRUE(shared.AwaitMatch(viewer, &why)) << "first picture: " << why;
            Window win = shared.DrawWindow(int(seed * 13 % 200), int(seed * 7 % 150), 120, 90, seed);
            ++seed;
            ASSERT_TRUE(shared.AwaitMatch(viewer, &why)) << "after drawing: " << why;
            XDestroyWindow(shared.x.Get(), win);
            XSync(shared.x.Get(), False);
            ASSERT_TRUE(shared.AwaitMatch(viewer, &why)) << "after closing the window: " << why;
        }
}

}  // namespace

TEST(ServeDisplay, EveryEncodingAndFormatMatchesTheScreenAt24Bits) { CheckEncodingsAndFormats(24); }

TEST(ServeDisplay, EveryEncodingAndFormatMatchesTheScreenAt16Bits) { CheckEncodingsAndFormats(16); }

TEST(ServeDisplay, AWindowMoveArrivesAsACopy) {
    SharedDisplay shared(24);
    ASSERT_TRUE(shared.x.Ok());
    VncViewer viewer(shared.Port(), "copyrect hextile", kRgb888);
    ASSERT_TRUE(viewer.Connected());
    Window win = shared.DrawWindow(20, 20, 100, 80, 5);
    std::string why;
    ASSERT_TRUE(shared.AwaitMatch(viewer, &why)) << why;
    XMoveWindow(shared.x.Get(), win, 150, 110);
    XSync(shared.x.Get(), False);
    EXPECT_TRUE(viewer.PumpUntil([&] { return viewer.CopyRects() > 0 && shared.Matches(viewer, &why); }, 10000))
        << why << " copies: " << viewer.CopyRects();
}

TEST(ServeDisplay, EncodingsChangeWhileARequestIsPending) {
    SharedDisplay shared(24);
    ASSERT_TRUE(shared.x.Ok());
    VncViewer viewer(shared.Port(), "raw", kRgb888);
    ASSERT_TRUE(viewer.Connected());
    std::string why;
    ASSERT_TRUE(shared.AwaitMatch(viewer, &why)) << why;
    // After every update the viewer has already asked for the next one; the list changes under it.
    const char* lists[] = {"hextile", "corre", "rre raw", "hextile copyrect"};
    uint32_t seed = 40;
    for (const char* list : lists) {
        SCOPED_TRACE(list);
        viewer.ChangeFormat(kRgb888, list);
        Window win = shared.DrawWindow(int(seed % 150), int(seed % 100), 140, 100, seed);
        ++seed;
        ASSERT_TRUE(shared.AwaitMatch(viewer, &why)) << why;
        XDestroyWindow(shared.x.Get(), win);
    }
}

TEST(ServeDisplay, TwoViewersWithDifferentFormatsBothStayExact) {
    SharedDisplay shared(24);
    ASSERT_TRUE(shared.x.Ok());
    VncViewer a(shared.Port(), "hextile", kRgb888);
    VncViewer b(shared.Port(), "corre", kRgb565);
    ASSERT_TRUE(a.Connected() && b.Connected());
    EXPECT_EQ(shared.server.AuthenticatedCount(), 2);
    for (uint32_t seed = 60; seed < 64; ++seed) {
        Window win = shared.DrawWindow(int(seed * 3 % 180), int(seed * 5 % 120), 130, 110, seed);
        std::string why;
        ASSERT_TRUE(shared.AwaitMatch(a, &why)) << "888 viewer: " << why;
        ASSERT_TRUE(shared.AwaitMatch(b, &why)) << "565 viewer: " << why;
        XDestroyWindow(shared.x.Get(), win);
    }
}

namespace {

int FreeLoopbackPort() {
    ScrSocket probe;
    if (!probe.CreateSocket() || !probe.Bind(0, true, false)) return -1;
    return probe.LocalPort();
}

// scr-serve as a child process; SIGTERM on request, its exit status when it ends.
struct ServeProgram {
    pid_t pid = -1;
    ServeProgram(const std::string& display, int port, const std::string& password) {
        std::string portText = std::to_string(port);
        pid = fork();
        if (pid == 0) {
            if (password.empty())
                execl(SCR_SERVE_PATH, SCR_SERVE_PATH, "--display", display.c_str(), "--port", portText.c_str(),
                      static_cast<char*>(nullptr));
            else
                execl(SCR_SERVE_PATH, SCR_SERVE_PATH, "--display", display.c_str(), "--port", portText.c_str(),
                      "--password", password.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    bool AwaitListening(int port) {
        for (int i = 0; i < 200; ++i) {
            ScrSocket probe;
            if (probe.CreateSocket() && probe.ConnectTo("127.0.0.1", port)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    int Stop() {
        kill(pid, SIGTERM);
        int status = -1;
        for (int i = 0; i < 400; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return -1;
    }
    ~ServeProgram() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace

TEST(ScrServe, ServesSeveralViewersAskingThePasswordAndEndsCleanlyOnSigterm) {
    SharedDisplay shared(24);
    ASSERT_TRUE(shared.x.Ok());
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    ServeProgram program(shared.x.Name(), port, "s3cret");
    ASSERT_TRUE(program.AwaitListening(port));
    {
        VncViewer wrong(port, "hextile", kRgb888, "guess");
        EXPECT_FALSE(wrong.Connected()) << "a wrong password is refused";
    }
    VncViewer a(port, "hextile", kRgb888, "s3cret");
    VncViewer b(port, "raw", kRgb565, "s3cret");
    ASSERT_TRUE(a.Connected() && b.Connected());
    Window win = shared.DrawWindow(10, 10, 150, 100, 77);
    std::string why;
    EXPECT_TRUE(shared.AwaitMatch(a, &why)) << why;
    EXPECT_TRUE(shared.AwaitMatch(b, &why)) << why;
    XDestroyWindow(shared.x.Get(), win);
    EXPECT_EQ(program.Stop(), 0);
    EXPECT_FALSE(a.PumpUntil([] { return false; }, 2000)) << "the viewer's connection ended";
    EXPECT_TRUE(a.Broken());
}

TEST(ScrServe, ServesOneConnectionAfterAnother) {
    SharedDisplay shared(16);
    ASSERT_TRUE(shared.x.Ok());
    const int port = FreeLoopbackPort();
    ServeProgram program(shared.x.Name(), port, "");
    ASSERT_TRUE(program.AwaitListening(port));
    for (int round = 0; round < 3; ++round) {
        VncViewer viewer(port, "rre", kRgb888);
        ASSERT_TRUE(viewer.Connected());
        std::string why;
        EXPECT_TRUE(shared.AwaitMatch(viewer, &why)) << why;
    }
    EXPECT_EQ(program.Stop(), 0);
}
