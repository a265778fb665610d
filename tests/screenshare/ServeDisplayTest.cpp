// The server on a private Xvfb, seen through libvncclient: every encoding and pixel format decodes to
// exactly what XGetImage reads from the root window, window moves arrive as copies, and viewers that
// change encodings mid-session or use different formats side by side stay exact. The compressing
// encodings keep their streams across level and encoding changes; cursor shapes reach viewers that ask
// for them and keep the cursor out of their pixels. (ZlibHex has no decoder in libvncclient; the
// reference decoder's tests cover it.)
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) must come after GoogleTest.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ConfServer.h"
#include "EncoderTestSupport.h"
#include "ScreenRelay.h"
#include "UsersFile.h"
#include "ViewerRelay.h"
#include "VncViewer.h"
#include "XvfbDisplay.h"
#include "scrServer.h"
#include "scrSockConnect.h"
#include "support/WaitUntil.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;
// Where the pointer rests unless a test moves it.
constexpr ScrRect kPointerCorner{kWidth - 32, kHeight - 32, kWidth, kHeight};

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
        listener.Init([this](std::unique_ptr<ScrSocket> s) { server.AddClient(std::move(s), true, true); }, 0,
                      true);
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
            XFillRectangle(d, win, gc, int(random() % unsigned(w)), int(random() % unsigned(h)),
                           1 + random() % 40, 1 + random() % 30);
        }
        XSetForeground(d, gc, 0xFFFFFF);
        for (int i = 0; i < 200; ++i)
            XDrawPoint(d, win, gc, int(random() % unsigned(w)), int(random() % unsigned(h)));
        XFreeGC(d, gc);
        XSync(d, False);
    }

    // True when the viewer's framebuffer holds, outside `skip` (the pointer's place), what the viewer's
    // format makes of every root-window pixel.
    bool Matches(const VncViewer& viewer, std::string* why = nullptr, const ScrRect& skip = kPointerCorner) {
        if (viewer.Width() != kWidth || viewer.Height() != kHeight) return false;
        XImage* image = XGetImage(x.Get(), root, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (!image) return false;
        const PixelFormat local = LocalFormat();
        bool ok = true;
        for (int y = 0; y < kHeight && ok; ++y)
            for (int xx = 0; xx < kWidth && ok; ++xx) {
                if (xx >= skip.left && xx < skip.right && y >= skip.top && y < skip.bottom) continue;
                std::vector<uint8_t> want =
                    testfmt::ExpectedPixel(uint32_t(XGetPixel(image, xx, y)), local, viewer.Format());
                if (std::memcmp(viewer.Pixel(xx, y), want.data(), want.size()) != 0) {
                    ok = false;
                    if (why) {
                        *why =
                            "first difference at " + std::to_string(xx) + "," + std::to_string(y) + ": got";
                        for (size_t i = 0; i < want.size(); ++i)
                            *why += " " + std::to_string(viewer.Pixel(xx, y)[i]);
                        *why += ", want";
                        for (uint8_t b : want) *why += " " + std::to_string(b);
                    }
                }
            }
        XDestroyImage(image);
        return ok;
    }

    bool AwaitMatch(VncViewer& viewer, std::string* why) {
        return viewer.PumpUntil([&] { return viewer.Updates() > 0 && Matches(viewer, why); }, 10000);
    }

    // A photo-like window with many colours, smooth by the Tight encoder's measure at the screen's depth.
    Window DrawPhoto(int x0, int y0, int w, int h) {
        Display* d = x.Get();
        Window win = DrawWindow(x0, y0, w, h, 1);
        const int depth = DefaultDepth(d, 0);
        XImage* image = XCreateImage(d, DefaultVisual(d, 0), unsigned(depth), ZPixmap, 0, nullptr,
                                     unsigned(w), unsigned(h), 32, 0);
        image->data = static_cast<char*>(std::calloc(size_t(image->bytes_per_line) * size_t(h), 1));
        const std::vector<uint32_t> picture =
            testfmt::SmoothPicture(w, h, depth == 16 ? testfmt::kRgb565 : testfmt::kRgb888);
        for (int y = 0; y < h; ++y)
            for (int xx = 0; xx < w; ++xx) {
                const uint32_t rgb = picture[size_t(y) * w + xx];
                const uint32_t r = rgb >> 16, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
                const unsigned long pixel = depth == 16
                                                ? (unsigned long)((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
                                                : (unsigned long)rgb;
                XPutPixel(image, xx, y, pixel);
            }
        GC gc = XCreateGC(d, win, 0, nullptr);
        XPutImage(d, win, gc, image, 0, 0, 0, 0, unsigned(w), unsigned(h));
        XFreeGC(d, gc);
        XDestroyImage(image);
        XSync(d, False);
        return win;
    }

    // Peak signal-to-noise ratio of the viewer's framebuffer against the root window, over the colour
    // components scaled to 0..255 (infinite when equal).
    double Psnr(const VncViewer& viewer) {
        XImage* image = XGetImage(x.Get(), root, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (!image) return 0;
        const PixelFormat& f = viewer.Format();
        const int bpp = f.bitsPerPixel / 8;
        auto value = [&](const uint8_t* p) {
            uint32_t v = 0;
            for (int i = 0; i < bpp; ++i) v |= uint32_t(p[i]) << (f.bigEndian ? 8 * (bpp - 1 - i) : 8 * i);
            return v;
        };
        double squares = 0;
        long samples = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int xx = 0; xx < kWidth; ++xx) {
                if (xx >= kWidth - 32 && y >= kHeight - 32) continue;
                std::vector<uint8_t> want =
                    testfmt::ExpectedPixel(uint32_t(XGetPixel(image, xx, y)), LocalFormat(), f);
                const uint32_t a = value(want.data()), b = value(viewer.Pixel(xx, y));
                const int shifts[3] = {f.redShift, f.greenShift, f.blueShift};
                const int maxima[3] = {f.redMax, f.greenMax, f.blueMax};
                for (int c = 0; c < 3; ++c) {
                    const double ca = double(a >> shifts[c] & uint32_t(maxima[c])) * 255 / maxima[c];
                    const double cb = double(b >> shifts[c] & uint32_t(maxima[c])) * 255 / maxima[c];
                    squares += (ca - cb) * (ca - cb);
                    ++samples;
                }
            }
        XDestroyImage(image);
        if (squares == 0) return INFINITY;
        return 10 * std::log10(255.0 * 255.0 / (squares / double(samples)));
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
            SCOPED_TRACE(std::string(encoding) + " " + testfmt::FormatName(format) + " on a " +
                         std::to_string(depth) + "-bit screen");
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

TEST(ServeDisplay, EveryEncodingAndFormatMatchesTheScreenAt24Bits) {
    CheckEncodingsAndFormats(24);
}

TEST(ServeDisplay, EveryEncodingAndFormatMatchesTheScreenAt16Bits) {
    CheckEncodingsAndFormats(16);
}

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
    EXPECT_TRUE(
        viewer.PumpUntil([&] { return viewer.CopyRects() > 0 && shared.Matches(viewer, &why); }, 10000))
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
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (password.empty())
                execl(SCR_SERVE_PATH, SCR_SERVE_PATH, "--display", display.c_str(), "--port",
                      portText.c_str(), static_cast<char*>(nullptr));
            else
                execl(SCR_SERVE_PATH, SCR_SERVE_PATH, "--display", display.c_str(), "--port",
                      portText.c_str(), "--password", password.c_str(), static_cast<char*>(nullptr));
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

namespace {

// Zlib and lossless Tight through scr-serve, in 32-, 16- and 8-bit viewer formats.
void CheckCompressingEncodings(int depth) {
    SharedDisplay shared(depth);
    ASSERT_TRUE(shared.x.Ok());
    const int port = FreeLoopbackPort();
    ServeProgram program(shared.x.Name(), port, "");
    ASSERT_TRUE(program.AwaitListening(port));
    // libvncclient decodes Tight's 24-bit pixels into its own byte order, so big-endian 888 is
    // checked with Zlib only.
    const PixelFormat formats[] = {kRgb888, kBgr888BE, kRgb565, kBGR233};
    uint32_t seed = 90;
    for (const char* encoding : {"zlib", "tight"})
        for (const PixelFormat& format : formats) {
            if (std::string(encoding) == "tight" && format == kBgr888BE) continue;
            SCOPED_TRACE(std::string(encoding) + " " + testfmt::FormatName(format) + " on a " +
                         std::to_string(depth) + "-bit screen");
            VncViewer viewer(port, encoding, format, "", VncViewer::Options{6, -1, false});
            ASSERT_TRUE(viewer.Connected());
            std::string why;
            ASSERT_TRUE(shared.AwaitMatch(viewer, &why)) << "first picture: " << why;
            Window win = shared.DrawWindow(int(seed * 13 % 200), int(seed * 7 % 150), 120, 90, seed);
            Window photo = shared.DrawPhoto(int(seed * 5 % 100), int(seed * 3 % 60), 150, 110);
            ++seed;
            ASSERT_TRUE(shared.AwaitMatch(viewer, &why)) << "after drawing: " << why;
            XDestroyWindow(shared.x.Get(), win);
            XDestroyWindow(shared.x.Get(), photo);
            XSync(shared.x.Get(), False);
            ASSERT_TRUE(shared.AwaitMatch(viewer, &why)) << "after closing the windows: " << why;
        }
    EXPECT_EQ(program.Stop(), 0);
}

}  // namespace

TEST(ScrServe, ZlibAndTightMatchTheScreenAt24Bits) {
    CheckCompressingEncodings(24);
}

TEST(ScrServe, ZlibAndTightMatchTheScreenAt16Bits) {
    CheckCompressingEncodings(16);
}

TEST(ServeDisplay, TightWithJpegComesCloseToTheScreen) {
    for (int depth : {24, 16}) {
        SCOPED_TRACE(std::to_string(depth) + "-bit screen");
        SharedDisplay shared(depth);
        ASSERT_TRUE(shared.x.Ok());
        VncViewer viewer(shared.Port(), "tight", depth == 16 ? kRgb565 : kRgb888, "",
                         VncViewer::Options{6, 8, false});
        ASSERT_TRUE(viewer.Connected());
        std::string why;
        ASSERT_TRUE(shared.AwaitMatch(viewer, &why)) << "first picture (solid): " << why;
        shared.DrawPhoto(20, 20, 200, 150);
        const int before = viewer.Updates();
        // At 16 bits one step of green is four levels of 255 and the picture moves green alone from
        // pixel to pixel, which JPEG's halved colour resolution renders less closely.
        const double floor = depth == 16 ? 25 : 30;
        double psnr = 0;
        EXPECT_TRUE(viewer.PumpUntil(
            [&] { return viewer.Updates() > before && (psnr = shared.Psnr(viewer)) >= floor; }, 10000))
            << "PSNR " << psnr;
        // The photo went out lossy: JPEG was used, not one of the exact forms.
        EXPECT_FALSE(shared.Matches(viewer));
    }
}

TEST(ServeDisplay, CompressionLevelChangesMidStream) {
    SharedDisplay shared(24);
    ASSERT_TRUE(shared.x.Ok());
    for (const char* encoding : {"zlib", "tight"}) {
        SCOPED_TRACE(encoding);
        VncViewer viewer(shared.Port(), encoding, kRgb888, "", VncViewer::Options{1, -1, false});
        ASSERT_TRUE(viewer.Connected());
        std::string why;
        uint32_t seed = 120;
        for (int level : {1, 9, 0, 6}) {
            SCOPED_TRACE("level " + std::to_string(level));
            viewer.ChangeLevels(level, -1);
            Window win = shared.DrawWindow(int(seed % 150), int(seed % 100), 140, 100, seed);
            Window photo = shared.DrawPhoto(int(seed % 90), int(seed % 70), 120, 100);
            ++seed;
            ASSERT_TRUE(shared.AwaitMatch(viewer, &why)) << why;
            XDestroyWindow(shared.x.Get(), win);
            XDestroyWindow(shared.x.Get(), photo);
        }
        ASSERT_TRUE(shared.AwaitMatch(viewer, &why)) << why;
    }
}

TEST(ServeDisplay, TightThenHextileThenTightKeepsTheStreams) {
    SharedDisplay shared(24);
    ASSERT_TRUE(shared.x.Ok());
    VncViewer viewer(shared.Port(), "tight", kRgb888, "", VncViewer::Options{6, -1, false});
    ASSERT_TRUE(viewer.Connected());
    std::string why;
    ASSERT_TRUE(shared.AwaitMatch(viewer, &why)) << why;
    uint32_t seed = 140;
    for (const char* list : {"hextile", "tight", "zlib", "hextile", "tight", "zlib"}) {
        SCOPED_TRACE(list);
        viewer.ChangeFormat(kRgb888, list);
        Window win = shared.DrawWindow(int(seed * 11 % 150), int(seed * 3 % 100), 140, 100, seed);
        Window photo = shared.DrawPhoto(int(seed * 7 % 100), int(seed % 80), 100, 80);
        ++seed;
        ASSERT_TRUE(shared.AwaitMatch(viewer, &why)) << why;
        XDestroyWindow(shared.x.Get(), win);
        XDestroyWindow(shared.x.Get(), photo);
    }
}

TEST(ServeDisplay, CursorShapesReachTheViewerThatAsksAndStayOutOfItsPixels) {
    SharedDisplay shared(24);
    ASSERT_TRUE(shared.x.Ok());
    shared.DrawWindow(40, 40, 200, 150, 160);
    XWarpPointer(shared.x.Get(), None, shared.root, 0, 0, 0, 0, 120, 100);
    XSync(shared.x.Get(), False);
    for (const char* encoding : {"tight", "hextile", "zlib"}) {
        SCOPED_TRACE(encoding);
        VncViewer drawsCursor(shared.Port(), encoding, kRgb888, "", VncViewer::Options{6, -1, true});
        VncViewer takesPixels(shared.Port(), encoding, kRgb888);
        ASSERT_TRUE(drawsCursor.Connected() && takesPixels.Connected());
        std::string why;
        EXPECT_TRUE(drawsCursor.PumpUntil(
            [&] { return drawsCursor.CursorShapes() > 0 && shared.Matches(drawsCursor, &why, ScrRect{}); },
            10000))
            << "shapes: " << drawsCursor.CursorShapes() << ", " << why;
        // The viewer that cannot draw the cursor has it in its pixels, and only there.
        EXPECT_TRUE(takesPixels.PumpUntil(
            [&] {
                return takesPixels.Updates() > 0 &&
                       shared.Matches(takesPixels, nullptr, ScrRect{104, 84, 136, 116}) &&
                       !shared.Matches(takesPixels, nullptr, ScrRect{});
            },
            10000));
        EXPECT_EQ(takesPixels.CursorShapes(), 0);
        // The pointer moves: still no cursor in the pixels of the first viewer.
        XWarpPointer(shared.x.Get(), None, shared.root, 0, 0, 0, 0, 60, 60);
        XSync(shared.x.Get(), False);
        drawsCursor.Pump(300);
        EXPECT_TRUE(shared.Matches(drawsCursor, &why, ScrRect{})) << why;
        XWarpPointer(shared.x.Get(), None, shared.root, 0, 0, 0, 0, 120, 100);
        XSync(shared.x.Get(), False);
    }
}

namespace {

// The test conference server with two accounts; relay ends without a partner are dropped after
// `pairTimeoutMs`.
std::unique_ptr<confsrv::ConfServer> StartConference(int pairTimeoutMs) {
    confsrv::ServerOptions options;
    std::string error;
    if (!confsrv::UsersFile::Parse("1:ada:pw\n2:ben:pw\n", &options.users, &error)) return nullptr;
    options.relayPairTimeoutMs = pairTimeoutMs;
    auto server = std::make_unique<confsrv::ConfServer>(std::move(options));
    if (!server->Start(&error)) return nullptr;
    return server;
}

}  // namespace

// The sharer's program connects to the conference server and hands the connection to its screen-sharing
// server; the viewer's launcher connects as the other end and offers the stream on a local port, where
// libvncclient stands in for the viewer program.
namespace {

// A share set up the way the two programs do it: user 1's screen-sharing server took its relay end, and
// user 2's launcher holds the other end, copying on its own thread once a local viewer connects.
struct RelayedShare : ::testing::Test {
    SharedDisplay shared{24};
    std::unique_ptr<confsrv::ConfServer> conference = StartConference(30000);
    ViewerRelay launcher;
    std::thread relay;
    bool ran = false;

    void SetUp() override {
        ASSERT_TRUE(shared.x.Ok());
        ASSERT_TRUE(conference);
        const int port = conference->TcpPort();
        std::thread sharer(
            [&] { EXPECT_TRUE(screenrelay::ShareWithViewer(shared.server, "127.0.0.1", port, 1, 2)); });
        std::string error;
        const bool opened = launcher.Open("127.0.0.1", port, 2, 1, 0, 10000, &error);
        sharer.join();
        ASSERT_TRUE(opened) << error;
        EXPECT_EQ(conference->Relays().PairsMade(), 1);
        relay = std::thread([&] { ran = launcher.Run(10000); });
    }
    void TearDown() override {
        if (relay.joinable()) relay.join();
    }
};

}  // namespace

TEST_F(RelayedShare, TheViewerSeesTheSharersScreenThroughTheConferenceServer) {
    {
        VncViewer viewer(launcher.LocalPort(), "tight copyrect", kRgb888, "",
                         VncViewer::Options{6, -1, false});
        ASSERT_TRUE(viewer.Connected());
        std::string why;
        EXPECT_TRUE(shared.AwaitMatch(viewer, &why)) << "first picture: " << why;
        Window win = shared.DrawWindow(30, 30, 160, 120, 200);
        EXPECT_TRUE(shared.AwaitMatch(viewer, &why)) << "after drawing: " << why;
        XDestroyWindow(shared.x.Get(), win);
        EXPECT_TRUE(shared.AwaitMatch(viewer, &why)) << "after closing the window: " << why;
        EXPECT_EQ(shared.server.AuthenticatedCount(), 1);
    }
    // The viewer program ends: the launcher, both relay ends and the sharer's viewer connection follow.
    relay.join();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(WaitUntil([&] { return conference->Relays().OpenRelays() == 0; }, std::chrono::seconds(5)));
    EXPECT_TRUE(WaitUntil([&] { return shared.server.AuthenticatedCount() == 0; }, std::chrono::seconds(5)));
}

TEST_F(RelayedShare, TheSharersSideClosingEndsTheLauncher) {
    VncViewer viewer(launcher.LocalPort(), "hextile", kRgb888);
    ASSERT_TRUE(viewer.Connected());
    std::string why;
    EXPECT_TRUE(shared.AwaitMatch(viewer, &why)) << why;
    // The sharer stops sharing: its server drops the viewer.
    shared.server.DropAuthViewers();
    relay.join();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(viewer.PumpUntil([] { return false; }, 3000));
    EXPECT_TRUE(viewer.Broken()) << "the viewer's connection ended";
    EXPECT_TRUE(WaitUntil([&] { return conference->Relays().OpenRelays() == 0; }, std::chrono::seconds(5)));
}

// Another local user racing the viewer program to the launcher's port gets nothing of the screen; our
// own viewer, coming after it, is served.
TEST_F(RelayedShare, AnotherUsersConnectionToTheLocalPortIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    const int port = launcher.LocalPort();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As nobody: connect and report whether any byte of the RFB stream came before the close.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(uint16_t(port));
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) _exit(4);
        timeval wait{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char byte = 0;
        _exit(::recv(fd, &byte, 1, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the other user read the stream; 3, 4: could not connect as nobody";
    EXPECT_EQ(launcher.Refused(), 1);
    VncViewer viewer(port, "hextile", kRgb888);
    ASSERT_TRUE(viewer.Connected());
    std::string why;
    EXPECT_TRUE(shared.AwaitMatch(viewer, &why)) << why;
    shared.server.DropAuthViewers();
}

TEST(ScreenRelay, AnEndWithoutPartnerIsDroppedAndSameSidedEndsDoNotPair) {
    auto conference = StartConference(300);
    ASSERT_TRUE(conference);
    ViewerRelay lonely;
    std::string error;
    EXPECT_FALSE(lonely.Open("127.0.0.1", conference->TcpPort(), 2, 7, 0, 10000, &error));
    EXPECT_EQ(conference->Relays().PairsMade(), 0);
    EXPECT_TRUE(WaitUntil([&] { return conference->Relays().OpenRelays() == 0; }, std::chrono::seconds(5)));
    // Ends that name the same pair the wrong way round do not pair: two sharers of user 1 for viewer 2.
    ViewerRelay a, b;
    std::thread first(
        [&] { EXPECT_FALSE(a.Open("127.0.0.1", conference->TcpPort(), 1, 2, 0, 10000, nullptr)); });
    EXPECT_FALSE(b.Open("127.0.0.1", conference->TcpPort(), 1, 2, 0, 10000, nullptr));
    first.join();
    EXPECT_EQ(conference->Relays().PairsMade(), 0);
    // The threads of finished connections are joined as new ones come: the hub does not keep them all.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(
            WaitUntil([&] { return conference->Relays().OpenRelays() == 0; }, std::chrono::seconds(5)));
        ViewerRelay again;
        EXPECT_FALSE(again.Open("127.0.0.1", conference->TcpPort(), 2, 7, 0, 10000, nullptr));
    }
    EXPECT_LE(conference->Relays().Threads(), 2u) << "six connections served";
}

// What both ends send before the RFB stream, byte for byte, as the conference server reads it.
TEST(ScreenRelay, BothEndsIntroduceThemselvesWithTheRelayRecords) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 2), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    // Viewer 7 watching sharer 0x01020304.
    const std::vector<uint8_t> launcherBytes = {
        20, 0, 0, 0, 2, 0, 0, 0, 12, 0, 0, 0, 2,    0, 0, 0, 100, 0, 0, 0, 200, 0, 0, 0,  // hello
        24, 0, 0, 0, 2, 0, 0, 0, 16, 0, 0, 0, 0xE0, 7, 0, 0, 7,   0, 0, 0, 4,   3, 2, 1, 0, 0, 0, 0};  // join
    std::thread launcherSide([&] {
        ViewerRelay launcher;
        EXPECT_TRUE(launcher.Open("127.0.0.1", port, 7, 0x01020304, 0, 5000, nullptr));
    });
    const int fd = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> got(launcherBytes.size());
    size_t have = 0;
    while (have < got.size()) {
        const ssize_t n = ::recv(fd, got.data() + have, got.size() - have, 0);
        ASSERT_GT(n, 0);
        have += size_t(n);
    }
    EXPECT_EQ(got, launcherBytes);
    const uint8_t answer[4] = {0, 0, 0, 0};
    ASSERT_EQ(::send(fd, answer, 4, MSG_NOSIGNAL), 4);
    launcherSide.join();
    ::close(fd);
    ::close(listener);
    // The sharer's side names itself first and the viewer second.
    const auto sharer = screenrelay::RelayRecords(0x01020304, 7);
    std::vector<uint8_t> want = launcherBytes;
    std::copy_n(launcherBytes.begin() + 44, 4, want.begin() + 40);
    std::copy_n(launcherBytes.begin() + 40, 4, want.begin() + 44);
    EXPECT_EQ(std::vector<uint8_t>(sharer.begin(), sharer.end()), want);
}
