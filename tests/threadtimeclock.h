#pragma once
// A fake clock on which each thread's time passes only by that thread's own waits: its sleeps
// (pacing, poll intervals, settle times) and what it waited for real on a peer (IClock::ChargeWaited).
//
// Displays read side by side each wait out their own pacing, and on a real clock those waits pass
// at the same time. On one shared FakeClock they add up: while one reader waits for a single reply,
// the others pace frame after frame, and how far that moves the reader's deadline depends on how
// the machine schedules the threads. Here a reader's deadline passes only by what that reader
// itself waited, whatever the other threads do.
//
// A thread first seen starts at the latest time any thread has reached. Times stamped by one
// thread and compared on another (a display's last send, looked at by the next path to it) are
// only as far apart as the two threads' own waits made them.

#include "platform/clock.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

class ThreadTimeClock final : public IClock {
public:
    explicit ThreadTimeClock(uint64_t startTicks = 0) : m_latest(startTicks) {}

    uint64_t TickCount64() override
    {
        const std::lock_guard lock(m_mutex);
        return Own();
    }
    void Sleep(uint32_t milliseconds) override
    {
        const std::lock_guard lock(m_mutex);
        uint64_t& own = Own();
        own += milliseconds;
        m_latest = std::max(m_latest, own);
    }
    LocalTime GetLocalTime() override { return m_localTime.GetLocalTime(); }

private:
    uint64_t& Own() { return m_threads.try_emplace(std::this_thread::get_id(), m_latest).first->second; }

    std::mutex m_mutex;
    uint64_t m_latest;
    std::map<std::thread::id, uint64_t> m_threads;
    FakeClock m_localTime;
};
