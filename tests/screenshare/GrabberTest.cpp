// Screen grabs through shared memory and through plain XGetImage give the same pixels, band by band,
// at 24 and 16 bits; the image's row stride is what the X image says.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) must come after GoogleTest.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "XvfbDisplay.h"
#include "screen/ScreenGrabber.h"
#include "screen/XConnection.h"

TEST(ScreenGrabber, SharedMemoryAndXGetImageAgree) {
    for (int depth : {24, 16}) {
        SCOPED_TRACE(depth);
        XvfbDisplay x(203, 97, depth);  // an odd width: 16-bit rows are padded in X images
        ASSERT_TRUE(x.Ok());
        Display* d = x.Get();
        Window root = DefaultRootWindow(d);
        GC gc = XCreateGC(d, root, 0, nullptr);
        for (int i = 0; i < 30; ++i) {
            XSetForeground(d, gc, uint32_t(i * 0x10E3A7));
            XFillRectangle(d, root, gc, (i * 37) % 190, (i * 23) % 90, 13, 7);
        }
        XSync(d, False);
        XFreeGC(d, gc);

        plat::screen::ScreenGrabber shm, plain;
        ASSERT_TRUE(shm.Open(d, true));
        ASSERT_TRUE(plain.Open(d, false));
        EXPECT_TRUE(shm.UsingShm());
        EXPECT_FALSE(plain.UsingShm());
        EXPECT_EQ(shm.Format(), plain.Format());
        EXPECT_EQ(shm.Format().bitsPerPixel, depth == 24 ? 32 : 16);
        ASSERT_TRUE(shm.GrabRows(10, 60));
        ASSERT_TRUE(plain.GrabRows(10, 60));
        const int bpp = shm.Format().bitsPerPixel / 8;
        std::vector<uint8_t> a(size_t(203) * 97 * size_t(bpp)), b(a.size());
        shm.CopyOut(0, 10, 203, 60, a.data(), size_t(203) * bpp);
        plain.CopyOut(0, 10, 203, 60, b.data(), size_t(203) * bpp);
        EXPECT_EQ(a, b);

        // And both equal what XGetImage reads pixel by pixel.
        XImage* image = XGetImage(d, root, 0, 0, 203, 97, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        // X images carry only the depth's bits of a pixel; the byte above them is padding.
        const uint32_t mask = depth == 24 ? 0xFFFFFFu : 0xFFFFu;
        int mismatches = 0;
        for (int y = 10; y < 60; ++y)
            for (int xx = 0; xx < 203; ++xx) {
                uint32_t got = 0;
                std::memcpy(&got, a.data() + (size_t(y) * 203 + size_t(xx)) * size_t(bpp), size_t(bpp));
                mismatches += (got & mask) != uint32_t(XGetPixel(image, xx, y));
            }
        XDestroyImage(image);
        EXPECT_EQ(mismatches, 0);
        // Rows outside the grabbed band were not touched.
        EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.begin() + 203 * bpp),
                  std::vector<uint8_t>(size_t(203) * bpp, 0));
    }
}

// Desktops come and go on threads of their own: one thread's first shared-memory query on its new
// connection meets another closing its old one (the extension library's display lists are shared by the
// whole process). Run under valgrind or the address sanitizer, this used to find freed memory written.
TEST(ScreenGrabber, ConnectionsOpenAndCloseOnManyThreadsAtOnce) {
    XvfbDisplay x(64, 48, 24);
    ASSERT_TRUE(x.Ok());
    std::atomic<int> grabbed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                plat::screen::XConnection connection;
                if (!connection.Open(x.Name())) continue;
                plat::screen::ScreenGrabber grabber;
                if (grabber.Open(connection.Get(), true) && grabber.UsingShm() && grabber.GrabRows(0, 48))
                    ++grabbed;
                grabber.Close();
                connection.Close();
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(grabbed.load(), 4 * 40);
}
