/*
 * Runs the keep-awake thread on fake time, so its 50-second pulses can be checked without real
 * waiting. The pulse callback runs on the worker thread and appends the fake time to a vector
 * under a mutex, while the test body sleeps on a condition variable until enough pulses are in.
 * The vector is read without the lock only after StopAndJoin, when the worker can no longer write
 * to it.
 */
#include "application/keepawakethread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// A fake clock that asks the thread to stop once its time reaches stopAt.
class StoppingClock final : public IClock {
public:
    StoppingClock(uint64_t stopAt, CKeepAwakeThread*& thread) : m_stopAt(stopAt), m_thread(thread) {}
    uint64_t TickCount64() override { return m_inner.TickCount64(); }
    void Sleep(uint32_t milliseconds) override
    {
        m_inner.Sleep(milliseconds);
        if (m_inner.TickCount64() >= m_stopAt && m_thread) {
            m_thread->RequestStop();
        }
    }
    LocalTime GetLocalTime() override { return m_inner.GetLocalTime(); }

private:
    FakeClock m_inner;
    uint64_t m_stopAt;
    // A reference to the caller's pointer, because the clock must exist before the thread that
    // takes it. It reads null until the test assigns target, which has to happen before Start.
    CKeepAwakeThread*& m_thread;
};

}  // namespace

TEST(KeepAwakeThread, PulsesEvery50SecondsOfFakeTimeAndIsJoinedAtStop)
{
    FakeClock clock;
    std::mutex mutex;
    std::condition_variable enough;
    std::vector<uint64_t> pulses;
    CKeepAwakeThread thread(&clock);
    thread.Start([&] {
        std::lock_guard lock(mutex);
        pulses.push_back(clock.TickCount64());
        enough.notify_one();
    });
    EXPECT_TRUE(thread.IsRunning());
    {
        std::unique_lock lock(mutex);
        enough.wait(lock, [&] { return pulses.size() >= 3; });
    }
    thread.StopAndJoin();
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_GE(pulses.size(), 3u);
    EXPECT_EQ(pulses[0], 50000u);
    EXPECT_EQ(pulses[1], 100000u);
    EXPECT_EQ(pulses[2], 150000u);
    // Leaves out the last gap, since a stop can cut the final wait short. With pulses at 50000,
    // 100000, 150000 and 170000 the loop checks i = 1 and 2 and skips the last gap of 20000.
    for (size_t i = 1; i + 1 < pulses.size(); ++i) {
        EXPECT_EQ(pulses[i] - pulses[i - 1], 50000u);
    }
}

TEST(KeepAwakeThread, AStopDuringTheWaitEndsItEarlyAfterOneLastPulse)
{
    CKeepAwakeThread* target = nullptr;
    StoppingClock clock(20000, target);
    std::vector<uint64_t> pulses;
    std::mutex mutex;
    std::condition_variable pulsed;
    CKeepAwakeThread thread(&clock);
    target = &thread;
    thread.Start([&] {
        std::lock_guard lock(mutex);
        pulses.push_back(clock.TickCount64());
        pulsed.notify_one();
    });
    {
        std::unique_lock lock(mutex);
        pulsed.wait(lock, [&] { return !pulses.empty(); });
    }
    thread.StopAndJoin();
    // A full wait would pulse at 50000, so the single entry of 20000 shows that the stop ended the
    // wait and still let one pulse through.
    EXPECT_EQ(pulses, std::vector<uint64_t>{20000});
}
