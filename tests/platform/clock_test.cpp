/*
 * Checks that sleeping on a fake clock only moves its tick count, that a scoped clock takes over
 * from the current one for its block, and that the system clock gives a believable date.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(FakeClock, SleepAdvancesTicksWithoutWaiting)
{
    FakeClock clock(1000);
    clock.Sleep(45000);
    clock.Advance(5);
    // 1000 + 45000 + 5 = 46005; Advance moves the ticks but does not count as slept time.
    EXPECT_EQ(clock.TickCount64(), 46005u);
    EXPECT_EQ(clock.TotalSlept(), 45000u);
}

TEST(FakeClock, ScopedClockInstallsAndRestores)
{
    FakeClock fake(7);
    {
        ScopedClock scoped(fake);
        EXPECT_EQ(GetClock().TickCount64(), 7u);
    }
    EXPECT_NE(&GetClock(), static_cast<IClock*>(&fake));
}

TEST(SystemClock, LocalTimeIsPlausible)
{
    SystemClock clock;
    const LocalTime t = clock.GetLocalTime();
    EXPECT_GE(t.year, 2020);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
}
