// Window messages with the wxWidgets event loop as the UI thread.
#include <gtest/gtest.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "msg/MessageLoop.h"
#include "msg/MessageRegistry.h"
#include "sys/Sync.h"
#include "sys/Thread.h"

namespace {

using namespace plat::ui;
using uitest::RunUiUntil;

constexpr uint32_t kFrame = WM_USER + 26;
constexpr uint32_t kMarker = WM_USER + 99;

class WxMessages : public ::testing::Test {
protected:
    Hwnd target = CreateTarget();
    ~WxMessages() override { DestroyTarget(target); }

    // Runs the loop until everything posted before has been handled.
    void Flush() {
        bool seen = false;
        Hwnd marker = CreateTarget();
        SetHandler(marker, kMarker, [&](WPARAM, LPARAM) -> LRESULT { return seen = true; });
        PostMessage(marker, kMarker, 0, 0);
        EXPECT_TRUE(RunUiUntil([&] { return seen; }));
        DestroyTarget(marker);
    }
};

TEST_F(WxMessages, PostsFromAWorkerArriveInOrderOnTheMainThread) {
    std::vector<WPARAM> seen;
    bool onMain = true;
    SetHandler(target, kFrame, [&](WPARAM w, LPARAM) -> LRESULT {
        onMain = onMain && wxIsMainThread();
        seen.push_back(w);
        return 0;
    });
    std::thread worker([&] {
        for (WPARAM i = 0; i < 1000; ++i) PostMessage(target, kFrame, i, 0);
    });
    EXPECT_TRUE(RunUiUntil([&] { return seen.size() == 1000; }));
    worker.join();
    ASSERT_EQ(seen.size(), 1000u);
    for (WPARAM i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i);
    EXPECT_TRUE(onMain);
}

TEST_F(WxMessages, AHandlersNestedEventLoopServesTheMessagesPostedAfterItInOrder) {
    // A handler that runs an event loop of its own (a modal dialog, a wait) waits for messages posted
    // after its own: they are served there, in order, also across the runs the loop takes them in.
    constexpr WPARAM kPosted = 300;
    std::vector<WPARAM> seen;
    std::vector<WPARAM> nestedServed;
    SetHandler(target, kFrame, [&](WPARAM w, LPARAM) -> LRESULT {
        seen.push_back(w);
        if (w == 0 || w == 100) {
            const size_t until = static_cast<size_t>(w) + 80;
            if (RunUiUntil([&] { return seen.size() >= until; }, 5000)) nestedServed.push_back(w);
        }
        return 0;
    });
    for (WPARAM i = 0; i < kPosted; ++i) ASSERT_TRUE(PostMessage(target, kFrame, i, 0));
    EXPECT_TRUE(RunUiUntil([&] { return seen.size() == kPosted; }));
    // The inner of the two waits may end first.
    std::sort(nestedServed.begin(), nestedServed.end());
    EXPECT_EQ(nestedServed, (std::vector<WPARAM>{0, 100}));
    ASSERT_EQ(seen.size(), kPosted);
    for (WPARAM i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i);
}

TEST_F(WxMessages, AWorkerSendWaitsForTheUiThread) {
    SetHandler(target, kFrame, [](WPARAM w, LPARAM l) -> LRESULT {
        EXPECT_TRUE(wxIsMainThread());
        return static_cast<LRESULT>(w) + l;
    });
    std::atomic<LRESULT> got{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        got = SendMessage(target, kFrame, 40, 2);
        done = true;
    });
    EXPECT_TRUE(RunUiUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(got, 42);

    bool ran = false;
    std::thread runner([&] { EXPECT_TRUE(RunOnUiThread([&] { ran = wxIsMainThread(); }, true)); });
    EXPECT_TRUE(RunUiUntil([&] { return ran; }));
    runner.join();
}

TEST_F(WxMessages, ATimedSendExpiresWhileTheUiIsBusyAndTheBufferIsNeverTouched) {
    std::atomic<int> calls{0};
    std::atomic<bool> sawGarbage{false};
    SetHandler(target, kFrame, [&](WPARAM, LPARAM l) -> LRESULT {
        ++calls;
        if (std::strcmp(reinterpret_cast<const char*>(l), "frame") != 0) sawGarbage = true;
        return 1;
    });
    std::atomic<int> freed{0};
    bool lentResult = true, ownedResult = true;
    plat::Event finished(true, false);
    std::thread worker([&] {
        auto lent = std::make_unique<char[]>(6);
        std::strcpy(lent.get(), "frame");
        lentResult = SendMessageTimeout(target, kFrame, 0, reinterpret_cast<LPARAM>(lent.get()), 50, nullptr);
        std::memset(lent.get(), 'X', 6);  // reused, then freed: a late handler would see this
        lent.reset();
        Payload owned(new char[6]{'f', 'r', 'a', 'm', 'e', 0}, [&](const void* p) {
            delete[] static_cast<const char*>(p);
            ++freed;
        });
        ownedResult = SendMessageTimeout(target, kFrame, 0, std::move(owned), 50, nullptr);
        finished.Set();
    });
    // The UI thread is busy (not pumping) until both sends have given up.
    EXPECT_TRUE(finished.Wait(10000));
    worker.join();
    EXPECT_FALSE(lentResult);
    EXPECT_FALSE(ownedResult);
    Flush();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(sawGarbage);
    EXPECT_EQ(freed, 1);
}

TEST_F(WxMessages, SendAndPostToADestroyedTarget) {
    std::atomic<int> calls{0}, freed{0};
    SetHandler(target, kFrame, [&](WPARAM, LPARAM) -> LRESULT { return ++calls; });
    Payload payload(new int(1), [&](const void* p) {
        delete static_cast<const int*>(p);
        ++freed;
    });
    ASSERT_TRUE(PostMessage(target, kFrame, 0, std::move(payload)));  // queued, not yet handled
    DestroyTarget(target);
    Flush();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(freed, 1);

    // From a worker, with the UI thread not pumping: the send must not wait.
    LRESULT sent = -1;
    bool posted = true;
    std::thread worker([&] {
        sent = SendMessage(target, kFrame, 0, 0);
        posted = PostMessage(target, kFrame, 0, CopyPayload("x", 1));
    });
    worker.join();
    EXPECT_EQ(sent, 0);
    EXPECT_FALSE(posted);
}

TEST_F(WxMessages, AWorkerSendingWhileTheUiWaitsForThatWorker) {
    // The UI thread waits for the worker with WaitWithMessages, as the rules ask, and serves its send.
    SetHandler(target, kFrame, [](WPARAM w, LPARAM) -> LRESULT { return static_cast<LRESULT>(w) * 2; });
    std::atomic<bool> done{false};
    LRESULT got = 0;
    std::thread worker([&] {
        got = SendMessage(target, kFrame, 21, 0);
        done = true;
    });
    EXPECT_TRUE(WaitWithMessages([&] { return done.load(); }, 10000));
    worker.join();
    EXPECT_EQ(got, 42);
}

TEST_F(WxMessages, TimersTickOnTheMainThread) {
    int ticks = 0;
    bool onMain = true;
    SetHandler(target, WM_TIMER, [&](WPARAM id, LPARAM) -> LRESULT {
        onMain = onMain && wxIsMainThread() && id == 5;
        return ++ticks;
    });
    ASSERT_EQ(SetTimer(target, 5, 10), 5u);
    EXPECT_TRUE(RunUiUntil([&] { return ticks >= 3; }));
    EXPECT_TRUE(KillTimer(target, 5));
    EXPECT_TRUE(onMain);
}

}  // namespace
