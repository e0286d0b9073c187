// The waitable event used for gates, binary locks and wake-ups between threads.

#include "platform/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// An auto-reset event built signalled lets one wait through, and that wait clears it; the next one
// times out until Set is called again.
TEST(Event, AutoEventReleasesOneWaiterAndResets)
{
    Event event(Event::ResetMode::Auto, true);
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(5));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, ManualEventStaysSignalledUntilReset)
{
    Event gate(Event::ResetMode::Manual, false);
    EXPECT_FALSE(gate.Wait(1));
    gate.Set();
    EXPECT_TRUE(gate.Wait(0));
    EXPECT_TRUE(gate.Wait(0));
    gate.Reset();
    EXPECT_FALSE(gate.Wait(0));
}

// Set may run before, between or after the two waits begin. A manual event stays signalled, so
// both threads get through in any order, where an auto event would release only one.
TEST(Event, SetWakesWaitersOnOtherThreads)
{
    Event gate(Event::ResetMode::Manual, false);
    std::atomic<int> released{0};
    std::thread a([&] { released += gate.Wait(5000) ? 1 : 0; });
    std::thread b([&] {
        gate.Wait();
        ++released;
    });
    gate.Set();
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 2);
}

// Signalled means that the lock is free: Wait takes it and Set gives it back. The counter is a
// plain int, so letting both threads in at once could lose increments and miss 2000.
TEST(Event, AutoEventWorksAsBinaryLock)
{
    Event lock(Event::ResetMode::Auto, true);
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 1000; ++i) {
            lock.Wait();
            ++counter;
            lock.Set();
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 2000);
}
