// Messages from a worker thread to the UI thread: post-to-handler throughput (by the wall clock, beside a
// plain condition-variable hand-off in the same run) and latency, the send round trip, and the timed send
// of an owned 320x240 RGB32 frame (the video window's path). The UI thread is the wxWidgets main loop when
// a display is available ("wx" rows), and the headless pump in any case ("headless" rows).
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "msg/MessageLoop.h"
#include "msg/MessageRegistry.h"
#include "msg/MessageThread.h"
#include "ui/WxPump.h"

namespace {

using namespace plat::ui;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kMsg = WM_USER + 1;
bool haveWx = false;

// Range 0: the installed UI loop (wxWidgets); 1: a headless pump for the length of the benchmark.
struct UiChoice {
    std::unique_ptr<HeadlessUiPump> headless;
    explicit UiChoice(benchmark::State& state) {
        if (state.range(0) == 1) headless = std::make_unique<HeadlessUiPump>();
        state.SetLabel(state.range(0) == 1 ? "headless" : "wx");
    }
};

void WaitFor(const std::atomic<uint64_t>& counter, uint64_t value) {
    while (counter.load(std::memory_order_acquire) < value) std::this_thread::yield();
}

void BM_PostThroughput(benchmark::State& state) {
    UiChoice ui(state);
    std::atomic<uint64_t> handled{0};
    Hwnd target = CreateTarget();
    SetHandler(target, kMsg, [&](WPARAM, LPARAM) -> LRESULT {
        handled.fetch_add(1, std::memory_order_release);
        return 0;
    });
    constexpr int kBatch = 1000;
    uint64_t posted = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) PostMessage(target, kMsg, i, 0);
        posted += kBatch;
        WaitFor(handled, posted);
    }
    state.SetItemsProcessed(int64_t(posted));
    DestroyTarget(target);
}

// Baseline for the row above: the same batches handed to a consumer thread through a mutex, a condition
// variable and a queue of plain message records (one notify per message, as a post does).
void BM_PostCvHandOffBaseline(benchmark::State& state) {
    struct Record {
        uint32_t msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::mutex m;
    std::condition_variable cv;
    std::deque<Record> queue;
    bool stop = false;
    std::atomic<uint64_t> handled{0};
    std::thread consumer([&] {
        for (;;) {
            Record r;
            {
                std::unique_lock lk(m);
                cv.wait(lk, [&] { return stop || !queue.empty(); });
                if (queue.empty()) return;
                r = queue.front();
                queue.pop_front();
            }
            benchmark::DoNotOptimize(r);
            handled.fetch_add(1, std::memory_order_release);
        }
    });
    constexpr int kBatch = 1000;
    uint64_t posted = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            {
                std::lock_guard lk(m);
                queue.push_back(Record{kMsg, WPARAM(i), 0});
            }
            cv.notify_one();
        }
        posted += kBatch;
        WaitFor(handled, posted);
    }
    {
        std::lock_guard lk(m);
        stop = true;
    }
    cv.notify_one();
    consumer.join();
    state.SetItemsProcessed(int64_t(posted));
}

void BM_PostLatency(benchmark::State& state) {
    UiChoice ui(state);
    std::atomic<uint64_t> handled{0};
    std::atomic<int64_t> arrivedNs{0};
    Hwnd target = CreateTarget();
    SetHandler(target, kMsg, [&](WPARAM, LPARAM) -> LRESULT {
        arrivedNs = Clock::now().time_since_epoch().count();
        handled.fetch_add(1, std::memory_order_release);
        return 0;
    });
    uint64_t n = 0;
    for (auto _ : state) {
        const auto sent = Clock::now();
        PostMessage(target, kMsg, 0, 0);
        WaitFor(handled, ++n);
        state.SetIterationTime(double(arrivedNs.load() - sent.time_since_epoch().count()) * 1e-9);
    }
    DestroyTarget(target);
}

void BM_SendRoundTrip(benchmark::State& state) {
    UiChoice ui(state);
    Hwnd target = CreateTarget();
    SetHandler(target, kMsg, [](WPARAM w, LPARAM) -> LRESULT { return static_cast<LRESULT>(w); });
    for (auto _ : state) benchmark::DoNotOptimize(SendMessage(target, kMsg, 1, 0));
    DestroyTarget(target);
}

void BM_TimedSendOwnedFrame(benchmark::State& state) {
    UiChoice ui(state);
    Hwnd target = CreateTarget();
    std::atomic<uint64_t> sum{0};
    SetHandler(target, kMsg, [&](WPARAM, LPARAM l) -> LRESULT {
        sum += reinterpret_cast<const uint8_t*>(l)[100];
        return 1;
    });
    std::vector<uint8_t> frame(320 * 240 * 4, 7);
    int64_t timedOut = 0;
    for (auto _ : state) {
        LRESULT r = 0;
        if (!SendMessageTimeout(target, kMsg, 4, CopyPayload(frame.data(), frame.size()), 200, &r))
            ++timedOut;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
    state.counters["timed_out"] = double(timedOut);
    DestroyTarget(target);
}

void Args(benchmark::internal::Benchmark* b) {
    if (haveWx) b->Arg(0);
    b->Arg(1);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (std::getenv("DISPLAY")) {
        wxApp::SetInstance(new wxApp);
        haveWx = wxEntryStart(argc, argv);
    }
    BENCHMARK(BM_PostThroughput)->Apply(Args)->UseRealTime();
    BENCHMARK(BM_PostCvHandOffBaseline)->UseRealTime();
    BENCHMARK(BM_PostLatency)->Apply(Args)->UseManualTime()->Unit(benchmark::kMicrosecond);
    BENCHMARK(BM_SendRoundTrip)->Apply(Args)->Unit(benchmark::kMicrosecond);
    BENCHMARK(BM_TimedSendOwnedFrame)->Apply(Args)->Unit(benchmark::kMicrosecond);
    if (!haveWx) {
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    }
    // The benchmarks run on a worker; the main thread is the UI thread and runs the wxWidgets loop.
    wxTheApp->CallOnInit();
    InstallWxUiPump();
    std::atomic<bool> done{false};
    std::thread runner([&] {
        benchmark::RunSpecifiedBenchmarks();
        done = true;
    });
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        while (!done) {
            loop.DispatchTimeout(5);
            wxTheApp->ProcessPendingEvents();
        }
    }
    runner.join();
    UninstallWxUiPump();
    wxEntryCleanup();
    return 0;
}
