// Screen sharing end to end: scr-serve on a private Xvfb, a libvncclient viewer (Hextile, 32-bit), and
// three kinds of screen activity drawn by another X client: typing, scrolling and dragging a window.
// Per update: latency from the draw to the decoded pixels at the viewer (median, p95), bytes on the
// wire and server CPU. Baselines on the same frames in the same run: FFmpeg's VP8 encoder (libvpx,
// real-time deadline, one thread) on the whole screen, and zlib level 1 of the changed pixels.
#include <benchmark/benchmark.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScrSocket.h"
#include "VncViewer.h"
#include "XvfbDisplay.h"

namespace {

// Drives a real server process and viewer through sixty drawing steps per scenario and compares
// the cost with two codecs fed from the same screen. RunScenario owns the whole sequence: display,
// server, window, viewer, steps, shutdown, counters. The scenarios supply one callback that
// prepares the window and one that draws a step and returns the changed rectangle in root
// coordinates. That rectangle must cover the whole change, because the viewer check and the zlib
// baseline look nowhere else. Baselines run after a step's latency is recorded, so they do not add
// to it.
constexpr int kWidth = 1024, kHeight = 768, kSteps = 60;
const PixelFormat kRgb888{32, 24, 0, 1, 255, 255, 255, 16, 8, 0};

// Counts the calling thread's own work, so waiting and other threads do not show up in the
// baseline costs.
double ThreadCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ProcessCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself contain spaces or a closing one, so
    // parsing starts after the last. Counting from the state field as 0, entries 11 and 12 are
    // user and system time in clock ticks.
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 0; i < 13 && fields >> field; ++i)
        if (i == 11 || i == 12) ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// The kernel's running total of payload received on the socket. Callers take differences, and a
// failed call leaves the zeroed 0.
uint64_t BytesReceived(int sock) {
    tcp_info info{};
    socklen_t len = sizeof info;
    getsockopt(sock, IPPROTO_TCP, TCP_INFO, &info, &len);
    return info.tcpi_bytes_received;
}

struct ScrRectI {
    int x, y, w, h;
};

// VP8 in real time on full screen frames.
class Vp8 {
public:
    // As long as ctx_ is null the encoder is unusable, and Ok() reports that; Encode must not be
    // called then.
    Vp8() {
        const AVCodec* codec = avcodec_find_encoder_by_name("libvpx");
        if (!codec) return;
        ctx_ = avcodec_alloc_context3(codec);
        ctx_->width = kWidth;
        ctx_->height = kHeight;
        ctx_->time_base = AVRational{1, 30};
        ctx_->framerate = AVRational{30, 1};
        ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
        // At 30 frames a second this allows about 66667 bits, or some 8333 bytes, per frame on
        // average.
        ctx_->bit_rate = 2000000;
        // The interval is longer than the sixty steps, so it forces no further key frame during a
        // run and later frames can be coded as differences.
        ctx_->gop_size = 300;
        // One thread keeps the coding work where ThreadCpuSeconds can see it.
        ctx_->thread_count = 1;
        av_opt_set(ctx_->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(ctx_->priv_data, "cpu-used", 8, 0);
        av_opt_set_int(ctx_->priv_data, "lag-in-frames", 0, 0);
        if (avcodec_open2(ctx_, codec, nullptr) < 0) {
            avcodec_free_context(&ctx_);
            return;
        }
        frame_ = av_frame_alloc();
        frame_->format = AV_PIX_FMT_YUV420P;
        frame_->width = kWidth;
        frame_->height = kHeight;
        av_frame_get_buffer(frame_, 0);
        packet_ = av_packet_alloc();
        // Source and target have the same size, so this is a pure colour conversion. A 0x00RRGGBB
        // pixel lies in little-endian memory as B, G, R and an unused byte, which is the BGRA
        // order named here.
        sws_ = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                              SWS_POINT, nullptr, nullptr, nullptr);
    }
    ~Vp8() {
        sws_freeContext(sws_);
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&ctx_);
    }
    bool Ok() const { return ctx_ != nullptr; }
    // Bytes of the packet(s) for this frame; CPU time into `cpu`.
    size_t Encode(const uint8_t* bgra, int stride, double& cpu) {
        // Starts before the conversion, so the reported cost covers both conversion and coding.
        double t0 = ThreadCpuSeconds();
        av_frame_make_writable(frame_);
        const uint8_t* src[1] = {bgra};
        int srcStride[1] = {stride};
        sws_scale(sws_, src, srcStride, 0, kHeight, frame_->data, frame_->linesize);
        frame_->pts = pts_++;
        size_t bytes = 0;
        avcodec_send_frame(ctx_, frame_);
        while (avcodec_receive_packet(ctx_, packet_) == 0) {
            bytes += size_t(packet_->size);
            av_packet_unref(packet_);
        }
        cpu += ThreadCpuSeconds() - t0;
        return bytes;
    }

private:
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
    int64_t pts_ = 0;
};

// Baseline figures are summed step by step, whereas rfbBytes and serverCpu are differences taken
// once across all steps.
struct Results {
    std::vector<double> latencyMs;
    uint64_t rfbBytes = 0;
    double serverCpu = 0;
    uint64_t vp8Bytes = 0;
    double vp8Cpu = 0;
    uint64_t zlibBytes = 0;
    double zlibCpu = 0;
};

// One scenario: `step(i)` draws and answers the screen area it changed.
void RunScenario(benchmark::State& state, const std::function<void(Display*, Window)>& setUp,
                 const std::function<ScrRectI(Display*, Window, int)>& step) {
    XvfbDisplay x(kWidth, kHeight, 24);
    if (!x.Ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    Display* d = x.Get();
    Window root = DefaultRootWindow(d);
    // Parks the pointer in the bottom right corner, clear of the areas that the scenarios draw and
    // compare.
    XWarpPointer(d, None, root, 0, 0, 0, 0, kWidth - 1, kHeight - 1);
    int port;
    {
        ScrSocket probe;
        probe.CreateSocket();
        probe.Bind(0, true, false);
        port = probe.LocalPort();
    }
    std::string portText = std::to_string(port);
    pid_t server = fork();
    if (server == 0) {
        execl(SCR_SERVE_PATH, SCR_SERVE_PATH, "--display", x.Name().c_str(), "--port", portText.c_str(),
              static_cast<char*>(nullptr));
        // Reached when execl fails. _exit leaves the child without running exit handlers or
        // flushing buffers copied from the parent.
        _exit(127);
    }
    // Tries up to 200 times with 25 ms pauses, about five seconds, until the server accepts. If it
    // never does, the viewer's own connection check below ends the scenario.
    for (int i = 0; i < 200; ++i) {
        ScrSocket probe;
        if (probe.CreateSocket() && probe.ConnectTo("127.0.0.1", port)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    Window win = XCreateSimpleWindow(d, root, 100, 100, 600, 400, 0, 0, 0xFFFFFF);
    XSetWindowAttributes a;
    a.override_redirect = True;
    XChangeWindowAttributes(d, win, CWOverrideRedirect, &a);
    XMapWindow(d, win);
    // Drawing comes after mapping, because an unmapped window does not keep what is drawn into it.
    setUp(d, win);
    XSync(d, False);

    Results r;
    Vp8 vp8;
    {
        // The block ends the viewer's life before the server is told to stop.
        VncViewer viewer(port, "hextile", kRgb888);
        if (!viewer.Connected() || !vp8.Ok()) {
            state.SkipWithError(vp8.Ok() ? "viewer did not connect" : "no VP8 encoder");
        } else {
            // Waits for the first picture and then lets the traffic settle, so the initial
            // transfer is not charged to the first step.
            viewer.PumpUntil([&] { return viewer.Updates() > 0; }, 10000);
            viewer.Pump(300);
            for (auto _ : state) {
                const uint64_t bytes0 = BytesReceived(viewer.Socket());
                const double cpu0 = ProcessCpuSeconds(server);
                for (int i = 0; i < kSteps; ++i) {
                    auto t0 = std::chrono::steady_clock::now();
                    ScrRectI c = step(d, win, i);
                    // Makes sure the X server has carried out the drawing before the picture is
                    // read back as the reference. This wait and the readback are part of the
                    // latency.
                    XSync(d, False);
                    XImage* changed =
                        XGetImage(d, root, c.x, c.y, unsigned(c.w), unsigned(c.h), AllPlanes, ZPixmap);
                    // Decoded at the viewer: its framebuffer shows the changed area as the screen has it.
                    viewer.PumpUntil(
                        [&] {
                            for (int yy = 0; yy < c.h; ++yy)
                                for (int xx = 0; xx < c.w; ++xx) {
                                    // At depth 24 the top byte carries no colour, so it is masked
                                    // off on both sides of the comparison.
                                    uint32_t want = uint32_t(XGetPixel(changed, xx, yy)) & 0xFFFFFF;
                                    uint32_t got;
                                    std::memcpy(&got, viewer.Pixel(c.x + xx, c.y + yy), 4);
                                    if ((got & 0xFFFFFF) != want) return false;
                                }
                            return true;
                        },
                        5000);
                    r.latencyMs.push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                            .count());
                    // Baselines on the same frame.
                    double z0 = ThreadCpuSeconds();
                    // Rows are packed tightly because the image's lines may carry padding. The
                    // packing counts towards zlib's CPU time.
                    std::vector<uint8_t> pixels(size_t(c.w) * size_t(c.h) * 4);
                    for (int yy = 0; yy < c.h; ++yy)
                        std::memcpy(pixels.data() + size_t(yy) * size_t(c.w) * 4,
                                    changed->data + size_t(yy) * size_t(changed->bytes_per_line),
                                    size_t(c.w) * 4);
                    uLongf zlen = compressBound(uLong(pixels.size()));
                    std::vector<uint8_t> z(zlen);
                    compress2(z.data(), &zlen, pixels.data(), uLong(pixels.size()), 1);
                    r.zlibCpu += ThreadCpuSeconds() - z0;
                    r.zlibBytes += zlen;
                    // Frees the pixel data as well, so it has to follow the last use by the
                    // comparison and by zlib.
                    XDestroyImage(changed);
                    XImage* full = XGetImage(d, root, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
                    r.vp8Bytes +=
                        vp8.Encode(reinterpret_cast<uint8_t*>(full->data), full->bytes_per_line, r.vp8Cpu);
                    XDestroyImage(full);
                }
                // Takes in data still on its way before the closing byte and CPU readings.
                viewer.Pump(200);
                r.rfbBytes = BytesReceived(viewer.Socket()) - bytes0;
                r.serverCpu = ProcessCpuSeconds(server) - cpu0;
            }
        }
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    // No latencies exist when the scenario was skipped, and the indexing below needs at least one.
    if (r.latencyMs.empty()) {
        state.SkipWithError("no update reached the viewer");
        return;
    }

    std::sort(r.latencyMs.begin(), r.latencyMs.end());
    const double n = double(kSteps);
    state.counters["latency_median_ms"] = r.latencyMs[r.latencyMs.size() / 2];
    // With 60 sorted values this is index 57, the 58th smallest; the median above is index 30, the
    // upper of the two middle ones.
    state.counters["latency_p95_ms"] = r.latencyMs[size_t(double(r.latencyMs.size()) * 0.95)];
    state.counters["rfb_bytes_per_update"] = double(r.rfbBytes) / n;
    state.counters["vp8_bytes_per_frame"] = double(r.vp8Bytes) / n;
    state.counters["zlib1_bytes_per_update"] = double(r.zlibBytes) / n;
    // The floor of 1 avoids dividing by zero when a baseline produced nothing.
    state.counters["rfb_to_vp8_bytes"] = double(r.rfbBytes) / double(std::max<uint64_t>(r.vp8Bytes, 1));
    state.counters["rfb_to_zlib1_bytes"] = double(r.rfbBytes) / double(std::max<uint64_t>(r.zlibBytes, 1));
    state.counters["server_cpu_ms_per_update"] = r.serverCpu * 1000 / n;
    state.counters["vp8_cpu_ms_per_frame"] = r.vp8Cpu * 1000 / n;
    state.counters["zlib1_cpu_ms_per_update"] = r.zlibCpu * 1000 / n;
    state.counters["server_cpu_to_vp8_cpu"] = r.serverCpu / std::max(r.vp8Cpu, 1e-9);
}

void FillText(Display* d, Window w, GC gc, int x, int y, int i) {
    // A glyph-like block: a few strokes in a 7 × 12 cell.
    XSetForeground(d, gc, 0x000000);
    // The number varies position and size so that neighbouring blocks differ. All strokes stay
    // within 7 columns and 13 rows of x and y, inside the 8 by 14 cell that Typing reports.
    XFillRectangle(d, w, gc, x, y + 2 + i % 3, 1 + i % 5, 9);
    XFillRectangle(d, w, gc, x + 2, y + 2, 4, 1 + i % 2);
    XFillRectangle(d, w, gc, x + 3 + i % 3, y + 6, 2, 5);
}

void Typing(benchmark::State& state) {
    RunScenario(
        state, [](Display*, Window) {},
        [](Display* d, Window w, int i) {
            GC gc = XCreateGC(d, w, 0, nullptr);
            int col = i % 70, row = i / 70;
            FillText(d, w, gc, 10 + col * 8, 10 + row * 14, i);
            XFreeGC(d, gc);
            // Adds the window's origin at 100,100 to the cell's place: step 3 draws at x 34 in the
            // window and reports x 134, y 110.
            return ScrRectI{100 + 10 + col * 8, 100 + 10 + row * 14, 8, 14};
        });
}

void Scrolling(benchmark::State& state) {
    RunScenario(
        state,
        [](Display* d, Window w) {
            GC gc = XCreateGC(d, w, 0, nullptr);
            for (int line = 0; line < 28; ++line)
                for (int c = 0; c < 60; ++c) FillText(d, w, gc, 10 + c * 9, 5 + line * 14, line * 61 + c);
            XFreeGC(d, gc);
        },
        [](Display* d, Window w, int i) {
            GC gc = XCreateGC(d, w, 0, nullptr);
            // Moves rows 14 to 399 up by one text line. The bottom 14 rows keep their old content,
            // so they are cleared before the new line is drawn.
            XCopyArea(d, w, w, gc, 0, 14, 600, 386, 0, 0);
            XSetForeground(d, gc, 0xFFFFFF);
            XFillRectangle(d, w, gc, 0, 386, 600, 14);
            for (int c = 0; c < 60; ++c) FillText(d, w, gc, 10 + c * 9, 387, (28 + i) * 61 + c);
            XFreeGC(d, gc);
            // The scroll shifts the whole window, so all of it is reported: 600 * 400 * 4 = 960000
            // bytes for zlib.
            return ScrRectI{100, 100, 600, 400};
        });
}

void WindowDrag(benchmark::State& state) {
    RunScenario(
        state,
        [](Display* d, Window w) {
            XMoveResizeWindow(d, w, 50, 50, 300, 200);
            GC gc = XCreateGC(d, w, 0, nullptr);
            for (int line = 0; line < 14; ++line)
                for (int c = 0; c < 30; ++c) FillText(d, w, gc, 5 + c * 9, 5 + line * 14, line * 31 + c);
            XSetForeground(d, gc, 0x3060C0);
            XFillRectangle(d, w, gc, 0, 0, 300, 12);
            XFreeGC(d, gc);
        },
        [](Display* d, Window w, int i) {
            // This is the position before the move. The rectangle is the window enlarged by the
            // shift, so it covers old and new places: step 1 goes from 56,54 to 62,58 and reports
            // 306 by 204 from 56,54.
            int x0 = 50 + i * 6, y0 = 50 + i * 4;
            XMoveWindow(d, w, x0 + 6, y0 + 4);
            return ScrRectI{x0, y0, 306, 204};
        });
}

}  // namespace

// A single iteration already holds all sixty steps. The counters divide by kSteps, and baseline
// sums would grow with further iterations while the server's figures would be overwritten.
BENCHMARK(Typing)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Scrolling)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowDrag)->Iterations(1)->Unit(benchmark::kMillisecond);
