// Message targets over the headless UI pump: post order, sends across threads, time-outs with lent and
// owned data, destroyed targets, timers, worker message queues and the recording target.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "msg/MessageLoop.h"
#include "msg/MessageRegistry.h"
#include "msg/MessageThread.h"
#include "support/RecordingTarget.h"
#include "sys/Sync.h"
#include "sys/Thread.h"

namespace {

using namespace plat::ui;

constexpr uint32_t kMsg = WM_USER + 1;
constexpr uint32_t kMarker = WM_USER + 2;

// Runs the checks of each test on a worker, with a headless UI thread.
class Messages : public ::testing::Test {
protected:
    HeadlessUiPump pump;
    Hwnd target = CreateTarget();
    ~Messages() override { DestroyTarget(target); }

    // Keeps the UI thread busy until Release().
    void BlockUi() {
        std::atomic<bool> entered{false};
        ASSERT_TRUE(RunOnUiThread(
            [this, &entered] {
                entered = true;
                gate.Wait();
            },
            false));
        while (!entered) std::this_thread::yield();
    }
    void Release() { gate.Set(); }
    // Waits until everything queued for the UI thread before this call has run.
    void Flush() {
        ASSERT_TRUE(RunOnUiThread([] {}, true));
    }

    plat::Event gate{true, false};
};

// A payload whose release is counted.
Payload CountedPayload(std::atomic<int>& freed, int value) {
    return Payload(new int(value), [&freed](const void* p) {
        delete static_cast<const int*>(p);
        ++freed;
    });
}

// Messages and posted work from one thread run in the order they were posted, and a send made after them
// runs after them.
TEST_F(Messages, PostsArriveInOrderOnTheUiThread) {
    constexpr WPARAM kWork = 100000;
    std::vector<WPARAM> seen, expected;
    bool allOnUi = true;
    SetHandler(target, kMsg, [&](WPARAM w, LPARAM l) -> LRESULT {
        allOnUi = allOnUi && IsUiThread() && !InSendMessage() && l == -1;
        seen.push_back(w);
        return 0;
    });
    std::thread worker([&] {
        for (WPARAM i = 0; i < 2000; ++i) {
            ASSERT_TRUE(PostMessage(target, kMsg, i, -1));
            expected.push_back(i);
            if (i % 7 == 0) {
                ASSERT_TRUE(RunOnUiThread([&seen, i] { seen.push_back(kWork + i); }, false));
                expected.push_back(kWork + i);
            }
        }
        ASSERT_TRUE(RunOnUiThread([&seen] { seen.push_back(0); }, true));
        expected.push_back(0);
    });
    worker.join();
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(allOnUi);
}

TEST_F(Messages, SendWaitsForTheUiThreadAndReturnsTheResult) {
    uint32_t handlerThread = 0;
    SetHandler(target, kMsg, [&](WPARAM w, LPARAM l) -> LRESULT {
        handlerThread = plat::CurrentThreadId();
        EXPECT_TRUE(InSendMessage());
        return static_cast<LRESULT>(w) * 10 + l;
    });
    EXPECT_EQ(SendMessage(target, kMsg, 4, 2), 42);
    EXPECT_NE(handlerThread, plat::CurrentThreadId());
    EXPECT_NE(handlerThread, 0u);

    // From the UI thread to its own target the handler runs at once, inside the caller.
    std::vector<int> order;
    Hwnd other = CreateTarget();
    SetHandler(other, kMsg, [&](WPARAM, LPARAM) -> LRESULT {
        order.push_back(2);
        return 7;
    });
    RunOnUiThread(
        [&] {
            order.push_back(1);
            EXPECT_EQ(SendMessage(other, kMsg, 0, 0), 7);
            order.push_back(3);
        },
        true);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    DestroyTarget(other);
}

TEST_F(Messages, DestroyedTargetDropsPostsFreesPayloadsAndSendsReturnAtOnce) {
    std::atomic<int> handled{0}, freed{0};
    SetHandler(target, kMsg, [&](WPARAM, LPARAM) -> LRESULT { return ++handled; });

    // Queued while the UI is busy, then the target goes: the message is dropped and its data freed.
    BlockUi();
    ASSERT_TRUE(PostMessage(target, kMsg, 0, CountedPayload(freed, 5)));
    EXPECT_EQ(freed, 0);
    EXPECT_TRUE(DestroyTarget(target));
    Release();
    Flush();
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(freed, 1);

    // Afterwards the stale handle is refused everywhere, and nothing waits.
    EXPECT_FALSE(IsTarget(target));
    EXPECT_FALSE(PostMessage(target, kMsg, 0, CountedPayload(freed, 6)));
    EXPECT_EQ(freed, 2);
    BlockUi();  // a send would hang here if it waited for the UI thread
    EXPECT_EQ(SendMessage(target, kMsg, 0, 0), 0);
    LRESULT r = 99;
    EXPECT_FALSE(SendMessageTimeout(target, kMsg, 0, 0, plat::kInfinite, &r));
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(SetHandler(target, kMsg, nullptr));
    EXPECT_EQ(SetTimer(target, 1, 10), 0u);
    EXPECT_FALSE(DestroyTarget(target));
    Release();
    EXPECT_EQ(handled, 0);
}

TEST_F(Messages, TimedSendWithLentBufferIsWithdrawnWhenTheUiIsBusy) {
    std::atomic<int> touched{0};
    SetHandler(target, kMsg, [&](WPARAM, LPARAM l) -> LRESULT {
        ++touched;
        return reinterpret_cast<const char*>(l)[0];
    });
    BlockUi();
    {
        auto lent = std::make_unique<char[]>(16);
        std::strcpy(lent.get(), "frame");
        LRESULT r = 1;
        EXPECT_FALSE(SendMessageTimeout(target, kMsg, 0, reinterpret_cast<LPARAM>(lent.get()), 20, &r));
        EXPECT_EQ(r, 0);
    }  // the buffer is gone; the UI must never read it
    Release();
    Flush();
    EXPECT_EQ(touched, 0);

    // Not busy: the same call is answered.
    char data[] = "x";
    LRESULT r = 0;
    EXPECT_TRUE(SendMessageTimeout(target, kMsg, 0, reinterpret_cast<LPARAM>(data), 1000, &r));
    EXPECT_EQ(r, 'x');
}

TEST_F(Messages, TimedSendOfARunningHandler) {
    // A send still queued at its deadline is withdrawn, so the deadline leaves the UI thread ample time to
    // start the handler even on a loaded machine; the helper threads never wait without bound.
    constexpr uint32_t kDeadlineMs = 250;
    constexpr uint32_t kBoundMs = 5000;
    // Lent: once the handler has started, the sender waits for it (the buffer is in use), past the deadline.
    plat::Event started(true, false), proceed(true, false), returned(true, false);
    std::atomic<bool> finished{false};
    SetHandler(target, kMsg, [&](WPARAM, LPARAM l) -> LRESULT {
        started.Set();
        proceed.Wait(kBoundMs);
        finished = true;
        return *reinterpret_cast<const int*>(l);
    });
    std::thread releaser([&] {
        if (started.Wait(kBoundMs)) std::this_thread::sleep_for(std::chrono::milliseconds(kDeadlineMs + 100));
        proceed.Set();
    });
    int value = 17;
    LRESULT r = 0;
    EXPECT_TRUE(SendMessageTimeout(target, kMsg, 0, reinterpret_cast<LPARAM>(&value), kDeadlineMs, &r));
    EXPECT_TRUE(finished);
    EXPECT_EQ(r, 17);
    releaser.join();

    // Owned: the sender returns at the deadline; the handler finishes on its own copy.
    started.Reset();
    proceed.Reset();
    finished = false;
    std::atomic<int> freed{0};
    std::thread releaser2([&] {
        started.Wait(kBoundMs);
        returned.Wait(kBoundMs);
        proceed.Set();
    });
    EXPECT_FALSE(SendMessageTimeout(target, kMsg, 0, CountedPayload(freed, 23), kDeadlineMs, &r));
    EXPECT_FALSE(finished);
    returned.Set();
    releaser2.join();
    Flush();
    EXPECT_TRUE(finished);
    EXPECT_EQ(freed, 1);
}

TEST_F(Messages, ClosingALoopReleasesItsWaitingSenders) {
    BlockUi();
    std::atomic<bool> returned{false};
    LRESULT result = -1;
    std::thread sender([&] {
        result = SendMessage(target, kMsg, 0, 0);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned);
    UiLoop()->Close();
    sender.join();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(PostMessage(target, kMsg, 0, 0));
    EXPECT_FALSE(RunOnUiThread([] {}, false));
    Release();
}

TEST_F(Messages, AWorkerSendingWhileTheUiWaitsForItDoesNotDeadlock) {
    SetHandler(target, kMsg, [](WPARAM w, LPARAM) -> LRESULT { return static_cast<LRESULT>(w) + 1; });
    LRESULT got = 0;
    bool waited = false;
    RunOnUiThread(
        [&] {
            std::atomic<bool> done{false};
            std::thread worker([&] {
                got = SendMessage(target, kMsg, 41, 0);
                done = true;
            });
            waited = WaitWithMessages([&] { return done.load(); }, 10000);
            worker.join();
        },
        true);
    EXPECT_TRUE(waited);
    EXPECT_EQ(got, 42);
}

TEST_F(Messages, SendsBetweenTheUiAndAWorkerQueueNest) {
    // The UI sends to a worker's target whose handler sends back to the UI: the UI, waiting in its own
    // send, serves the call that comes back.
    MessageThread worker;
    ASSERT_TRUE(worker.Start("msg-worker"));
    Hwnd onWorker = worker.CreateTarget();
    bool ranOnWorker = false;
    SetHandler(onWorker, kMsg, [&](WPARAM w, LPARAM) -> LRESULT {
        ranOnWorker = worker.IsCurrent();
        return SendMessage(target, kMsg, w + 1, 0) * 2;
    });
    SetHandler(target, kMsg, [](WPARAM w, LPARAM) -> LRESULT {
        EXPECT_TRUE(IsUiThread());
        return static_cast<LRESULT>(w) + 100;
    });
    LRESULT r = 0;
    RunOnUiThread([&] { r = SendMessage(onWorker, kMsg, 1, 0); }, true);
    EXPECT_EQ(r, 204);
    EXPECT_TRUE(ranOnWorker);

    // Posts to a worker's target run there in order; after Stop they are refused.
    std::vector<WPARAM> seen;
    SetHandler(onWorker, kMarker, [&](WPARAM w, LPARAM) -> LRESULT {
        seen.push_back(w);
        return 0;
    });
    for (WPARAM i = 0; i < 100; ++i) PostMessage(onWorker, kMarker, i, 0);
    worker.Stop();
    ASSERT_EQ(seen.size(), 100u);
    EXPECT_EQ(seen.back(), 99u);
    EXPECT_FALSE(PostMessage(onWorker, kMarker, 0, 0));
    EXPECT_EQ(SendMessage(onWorker, kMsg, 0, 0), 0);
    DestroyTarget(onWorker);
}

TEST_F(Messages, TimersTickOnTheTargetThreadAndStop) {
    std::atomic<int> ticks{0};
    std::atomic<bool> wrongId{false};
    SetHandler(target, WM_TIMER, [&](WPARAM id, LPARAM) -> LRESULT {
        if (id != 7 || !IsUiThread()) wrongId = true;
        ++ticks;
        return 0;
    });
    EXPECT_EQ(SetTimer(target, 0, 10), 0u);
    ASSERT_EQ(SetTimer(target, 7, 10), 7u);
    EXPECT_TRUE(WaitWithMessages([&] { return ticks >= 3; }, 5000));
    EXPECT_TRUE(KillTimer(target, 7));
    EXPECT_FALSE(KillTimer(target, 7));
    Flush();
    int atKill = ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Flush();
    EXPECT_EQ(ticks, atKill);
    EXPECT_FALSE(wrongId);
}

TEST_F(Messages, ABusyUiThreadGetsOneTimerMessageNotABacklog) {
    std::vector<uint32_t> log;
    SetHandler(target, WM_TIMER, [&](WPARAM, LPARAM) -> LRESULT {
        log.push_back(WM_TIMER);
        return 0;
    });
    SetHandler(target, kMarker, [&](WPARAM, LPARAM) -> LRESULT {
        log.push_back(kMarker);
        return 0;
    });
    BlockUi();
    ASSERT_NE(SetTimer(target, 1, 10), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));  // several periods
    PostMessage(target, kMarker, 0, 0);
    Release();
    Flush();
    KillTimer(target, 1);
    size_t before = 0;
    for (uint32_t m : log) {
        if (m == kMarker) break;
        ++before;
    }
    EXPECT_LE(before, 1u);
}

TEST_F(Messages, DestroyingATargetStopsItsTimers) {
    std::atomic<int> ticks{0};
    SetHandler(target, WM_TIMER, [&](WPARAM, LPARAM) -> LRESULT { return ++ticks; });
    ASSERT_NE(SetTimer(target, 3, 10), 0u);
    ASSERT_TRUE(WaitWithMessages([&] { return ticks >= 1; }, 5000));
    DestroyTarget(target);
    Flush();
    int at = ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    Flush();
    EXPECT_EQ(ticks, at);
}

TEST_F(Messages, ATimedSendToATargetDestroyedWhileQueuedReportsFailure) {
    std::atomic<int> handled{0};
    SetHandler(target, kMsg, [&](WPARAM, LPARAM) -> LRESULT { return ++handled; });
    BlockUi();
    std::atomic<bool> ok{true};
    LRESULT r = 99;
    std::thread sender([&] { ok = SendMessageTimeout(target, kMsg, 0, 0, 10000, &r); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // let the send be queued
    DestroyTarget(target);
    Release();
    sender.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(handled, 0);
}

TEST(DirectTarget, DestroyWaitsForAHandlerRunningOnAnotherThread) {
    Hwnd h = CreateDirectTarget();
    plat::Event entered(true, false), proceed(true, false);
    std::atomic<bool> finished{false};
    SetHandler(h, kMsg, [&](WPARAM, LPARAM) -> LRESULT {
        entered.Set();
        proceed.Wait();
        finished = true;
        return 0;
    });
    std::thread poster([&] { PostMessage(h, kMsg, 0, 0); });
    ASSERT_TRUE(entered.Wait(10000));
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        proceed.Set();
    });
    EXPECT_TRUE(DestroyTarget(h));
    EXPECT_TRUE(finished);  // whatever the handler uses may be freed once DestroyTarget returns
    poster.join();
    releaser.join();

    // A handler may destroy its own target: it does not wait for itself.
    Hwnd self = CreateDirectTarget();
    SetHandler(self, kMsg, [&](WPARAM, LPARAM) -> LRESULT { return DestroyTarget(self) ? 1 : 0; });
    EXPECT_EQ(SendMessage(self, kMsg, 0, 0), 1);
    EXPECT_FALSE(IsTarget(self));
}

TEST(RecordingTarget, RecordsPostsAndSendsWithTheirParameters) {
    RecordingTarget rec;  // no UI loop needed
    rec.SetReply(11012, 5);
    const char bytes[] = {1, 2, 3};
    std::thread worker([&] {
        PostMessage(rec.Handle(), 11020, 3, 44);
        EXPECT_EQ(SendMessage(rec.Handle(), 11012, 1, 2), 5);
        PostMessage(rec.Handle(), 11030, 9, CopyPayload(bytes, sizeof bytes));
    });
    worker.join();
    auto all = rec.Records();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].msg, 11020u);
    EXPECT_EQ(all[0].wParam, 3u);
    EXPECT_EQ(all[0].lParam, 44);
    EXPECT_FALSE(all[0].sent);
    EXPECT_EQ(all[1].msg, 11012u);
    EXPECT_TRUE(all[1].sent);
    ASSERT_TRUE(all[2].payload);
    EXPECT_EQ(std::memcmp(all[2].payload.get(), bytes, sizeof bytes), 0);
    EXPECT_EQ(all[2].lParam, reinterpret_cast<LPARAM>(all[2].payload.get()));
    EXPECT_EQ(rec.RecordsOf(11030).size(), 1u);
    rec.Clear();
    EXPECT_TRUE(rec.Records().empty());
}

TEST(UiLoop, WithoutAPumpUiWorkIsRefused) {
    ASSERT_EQ(UiLoop(), nullptr);
    Hwnd h = CreateTarget();
    int ran = 0;
    SetHandler(h, kMsg, [&](WPARAM, LPARAM) -> LRESULT { return ++ran; });
    EXPECT_FALSE(PostMessage(h, kMsg, 0, 0));
    EXPECT_EQ(SendMessage(h, kMsg, 0, 0), 0);
    EXPECT_FALSE(RunOnUiThread([&] { ++ran; }, true));
    EXPECT_EQ(ran, 0);
    {
        // A target made before the pump was installed is served once it is.
        HeadlessUiPump pump;
        EXPECT_EQ(SendMessage(h, kMsg, 0, 0), 1);
    }
    EXPECT_EQ(SendMessage(h, kMsg, 0, 0), 0);
    DestroyTarget(h);
}

}  // namespace
