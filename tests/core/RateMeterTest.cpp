#include "base/RateMeter.h"

#include <gtest/gtest.h>

namespace {

TEST(RateMeter, NothingCountedAndFirstSecondReportZero) {
    plat::ManualClock clock(5'000'000);  // a clock far from 0, as after days of uptime
    RateMeter meter(5, clock);
    EXPECT_EQ(meter.PerSecond(), 0);
    clock.Advance(60'000);
    EXPECT_EQ(meter.KBytesPerSecond(), 0);
    // Reading rates before anything was counted must not bend the later ones.
    meter.Add(1000);
    clock.Advance(999);
    EXPECT_EQ(meter.PerSecond(), 0);  // less than one whole second
    clock.Advance(1001);
    EXPECT_DOUBLE_EQ(meter.PerSecond(), 500);
}

TEST(RateMeter, RatesSpanTheCurrentAndThePreviousWindow) {
    plat::ManualClock clock(1000);
    RateMeter meter(5, clock);
    meter.Add(2000);
    meter.Add(3000);
    clock.Advance(5000);  // not yet past the window
    EXPECT_DOUBLE_EQ(meter.PerSecond(), 1000);
    clock.Advance(1000);  // 6 s: past it; this read closes the window
    EXPECT_DOUBLE_EQ(meter.PerSecond(), 5000.0 / 6);
    meter.Add(3000);
    clock.Advance(2000);  // previous 5000 over 6 s, current 3000 over 2 s
    EXPECT_DOUBLE_EQ(meter.PerSecond(), 8000.0 / 8);
    EXPECT_DOUBLE_EQ(meter.KBytesPerSecond(), 8000.0 / 1024 / 8);
    clock.Advance(4000);  // the second window closes at 6 s
    EXPECT_DOUBLE_EQ(meter.PerSecond(), 8000.0 / 12);
    clock.Advance(1500);  // the first window is gone
    EXPECT_DOUBLE_EQ(meter.PerSecond(), 3000.0 / 7);
}

TEST(RateMeter, TickCountWrapsAround) {
    plat::ManualClock clock(0xFFFFFFFFu - 500);
    RateMeter meter(10, clock);
    meter.Add(4096);
    clock.Advance(2500);  // wraps past 0
    EXPECT_DOUBLE_EQ(meter.KBytesPerSecond(), 2);

    // A window that closes exactly at tick 0 must not look like a meter that has counted nothing.
    plat::ManualClock atZero(0u - 20'000u);
    RateMeter zero(10, atZero);
    zero.Add(2000);
    atZero.Set(0);
    EXPECT_DOUBLE_EQ(zero.PerSecond(), 2000.0 / 20);
    zero.Add(1000);
    atZero.Advance(1000);
    EXPECT_DOUBLE_EQ(zero.PerSecond(), 3000.0 / 20);
}

}  // namespace
