#include "base/MmTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sys/Sync.h"

namespace {

constexpr uint32_t kWaitMs = 5000;  // an upper bound for events that come within milliseconds

struct Ticks {
    std::atomic<int> count{0};
    std::atomic<uint32_t> lastId{0};
    std::atomic<MmTimer*> lastTimer{nullptr};
    int stopAfter = 0;  // the callback stops its own timer at this tick (0: never)
    int stopResult = 99;
    plat::Event reached{true, false};
    int target = 1;

    static void OnTick(uint32_t id, MmTimer* timer, void* userData) {
        auto* t = static_cast<Ticks*>(userData);
        t->lastId = id;
        t->lastTimer = timer;
        int n = ++t->count;
        if (n == t->stopAfter) t->stopResult = timer->Stop();
        if (n == t->target) t->reached.Set();
    }
};

// A callback that stopped its own timer may still be returning. Callbacks run one at a time, so once
// another timer has ticked and been stopped from here, that earlier callback is over.
void WaitForEarlierCallbacks() {
    Ticks ticks;
    MmTimer timer;
    ASSERT_EQ(timer.Start(1, &Ticks::OnTick, &ticks), 0);
    ASSERT_TRUE(ticks.reached.Wait(kWaitMs));
    timer.Stop();
}

TEST(MmTimer, RefusesWhatCannotRunAndStopsOnlyARunningTimer) {
    MmTimer timer;
    Ticks ticks;
    EXPECT_EQ(timer.Stop(), -1);
    EXPECT_EQ(timer.Start(10, nullptr, &ticks), -1);
    EXPECT_EQ(timer.Start(0, &Ticks::OnTick, &ticks), -1);
    EXPECT_FALSE(timer.IsRunning());

    ticks.target = 3;
    ASSERT_EQ(timer.Start(1, &Ticks::OnTick, &ticks), 0);
    ASSERT_TRUE(ticks.reached.Wait(kWaitMs));
    EXPECT_EQ(ticks.lastTimer.load(), &timer);
    EXPECT_NE(ticks.lastId.load(), 0u);
    EXPECT_EQ(timer.Stop(), 0);
    EXPECT_EQ(timer.Stop(), -1);
    // Once Stop has returned no tick comes any more.
    int after = ticks.count;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ticks.count.load(), after);
}

TEST(MmTimer, ACallbackStopsItsOwnTimer) {
    // Repeated: the first tick may come while Start is still returning.
    for (int round = 0; round < 20; ++round) {
        MmTimer timer;
        Ticks ticks;
        ticks.stopAfter = 1;
        ASSERT_EQ(timer.Start(1, &Ticks::OnTick, &ticks), 0);
        ASSERT_TRUE(ticks.reached.Wait(kWaitMs));
        EXPECT_EQ(ticks.stopResult, 0);
        EXPECT_FALSE(timer.IsRunning());
        EXPECT_EQ(timer.Stop(), -1);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        EXPECT_EQ(ticks.count.load(), 1);
        WaitForEarlierCallbacks();
    }
}

TEST(MmTimer, StopWaitsForATickInProgressAndRestartReplacesTheTimer) {
    struct Slow {
        plat::Event inside{true, false};
        std::atomic<bool> finished{false};
        static void OnTick(uint32_t, MmTimer*, void* userData) {
            auto* s = static_cast<Slow*>(userData);
            s->inside.Set();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            s->finished = true;
        }
    } slow;
    MmTimer timer;
    ASSERT_EQ(timer.Start(1, &Slow::OnTick, &slow), 0);
    ASSERT_TRUE(slow.inside.Wait(kWaitMs));
    EXPECT_EQ(timer.Stop(), 0);
    EXPECT_TRUE(slow.finished);

    // Starting a running timer again leaves only the new one running.
    Ticks first, second;
    second.target = 2;
    ASSERT_EQ(timer.Start(1, &Ticks::OnTick, &first), 0);
    ASSERT_EQ(timer.Start(1, &Ticks::OnTick, &second), 0);
    int firstCount = first.count;
    ASSERT_TRUE(second.reached.Wait(kWaitMs));
    EXPECT_EQ(first.count.load(), firstCount);
    EXPECT_EQ(timer.Stop(), 0);
    EXPECT_EQ(timer.Stop(), -1);
}

TEST(MmTimer, DestructionStopsTheTimer) {
    Ticks ticks;
    ticks.target = 2;
    {
        MmTimer timer;
        ASSERT_EQ(timer.Start(1, &Ticks::OnTick, &ticks), 0);
        ASSERT_TRUE(ticks.reached.Wait(kWaitMs));
    }
    int after = ticks.count;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ticks.count.load(), after);
}

}  // namespace
