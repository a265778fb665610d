// The screen broadcast's sender per picture of the display (1920x1080 expected: run under
// `Xvfb :N -screen 0 1920x1080x24`): the bare XShm grab as the baseline, the grab with the conversion to
// the coder's 24-bit bottom-up picture, and both with MPEG-4 coding (the coder deciding, as a broadcast
// runs, and every picture a key frame, as for a late joiner). A textured pattern is put on the root
// window first so that the coder has detail to work on.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "DesktopPicture.h"
#include "screen/ScreenGrabber.h"
#include "screen/XConnection.h"
#include "video/VideoFormats.h"
#include "video/XvidEncoder.h"

namespace {

// Fills the root window with ramps, squares and a little noise.
bool DrawPattern() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const int s = DefaultScreen(d);
    const int w = DisplayWidth(d, s), h = DisplayHeight(d, s);
    XImage* image =
        XCreateImage(d, DefaultVisual(d, s), DefaultDepth(d, s), ZPixmap, 0, nullptr, w, h, 32, 0);
    image->data = static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * size_t(h)));
    unsigned seed = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const unsigned noise = (seed >> 16) & 15;
            const unsigned r = x * 255 / w, g = y * 255 / h, b = ((x / 48 + y / 48) % 2 ? 200 : 40) + noise;
            XPutPixel(image, x, y, r << 16 | g << 8 | b);
        }
    GC gc = XCreateGC(d, RootWindow(d, s), 0, nullptr);
    XPutImage(d, RootWindow(d, s), gc, image, 0, 0, 0, 0, w, h);
    XFreeGC(d, gc);
    XDestroyImage(image);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

bool Ready(benchmark::State& state) {
    static const bool drawn = DrawPattern();
    if (!drawn) state.SkipWithError("no X display");
    return drawn;
}

void BM_XShmGrab(benchmark::State& state) {
    if (!Ready(state)) return;
    plat::screen::XConnection connection;
    plat::screen::ScreenGrabber grabber;
    if (!connection.Open("") || !grabber.Open(connection.Get())) return state.SkipWithError("no grabber");
    for (auto _ : state) benchmark::DoNotOptimize(grabber.GrabRows(0, grabber.Format().height));
    state.counters["width"] = grabber.Format().width;
    state.counters["height"] = grabber.Format().height;
}

void BM_DesktopPicture(benchmark::State& state) {
    if (!Ready(state)) return;
    auto desktop = broadcast::MakeX11Desktop();
    if (!desktop->Open()) return state.SkipWithError("no desktop");
    std::vector<uint8_t> picture(size_t(desktop->Width()) * size_t(desktop->Height()) * 3);
    for (auto _ : state) benchmark::DoNotOptimize(desktop->Grab(picture.data()));
}

// range(0): 1 forces key frames.
void BM_DesktopPictureCoded(benchmark::State& state) {
    if (!Ready(state)) return;
    auto desktop = broadcast::MakeX11Desktop();
    if (!desktop->Open()) return state.SkipWithError("no desktop");
    const int w = desktop->Width(), h = desktop->Height();
    std::vector<uint8_t> picture(size_t(w) * size_t(h) * 3), coded(size_t(w) * size_t(h) * 4);
    video::XvidEncoder encoder({w, h, 30.0f, 614400, 20});
    int64_t bytes = 0;
    for (auto _ : state) {
        desktop->Grab(picture.data());
        int length = 0, intra = state.range(0) ? 1 : -1;
        encoder.Encode(picture.data(), coded.data(), coded.size(), &length, &intra, 12, video::kCspRgb24,
                       false);
        bytes += length;
    }
    state.counters["coded_bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_XShmGrab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopPictureCoded)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
