/*
 * Reads real time from the C++ chrono clocks, or test time from plain numbers kept behind a mutex.
 * One atomic pointer selects the clock that GetClock hands out, starting with the system clock.
 * Because callers get a reference, SetClock affects later GetClock calls only, and an installed
 * clock must outlive its users.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

uint64_t SystemClock::TickCount64()
{
    using namespace std::chrono;
    // The steady clock ignores changes to the wall time, so differences between two readings stay
    // usable as durations.
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

LocalTime SystemClock::GetLocalTime()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    LocalTime t;
    // The C library counts years from 1900 and months from 0: 126 and 0 become 2026 and 1.
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.dayOfWeek = parts.tm_wday;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    // Taken from the same reading as the seconds, so the two belong together; a count ending in
    // 5123 ms leaves 123.
    t.milliseconds = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return t;
}

uint64_t FakeClock::TickCount64()
{
    std::lock_guard lock(m_mutex);
    return m_ticks;
}

void FakeClock::Sleep(uint32_t milliseconds)
{
    std::lock_guard lock(m_mutex);
    // Both counters move here, while Advance moves the ticks alone, which keeps TotalSlept free of
    // time a test merely let pass.
    m_ticks += milliseconds;
    m_slept += milliseconds;
}

LocalTime FakeClock::GetLocalTime()
{
    std::lock_guard lock(m_mutex);
    return m_localTime;
}

void FakeClock::Advance(uint64_t milliseconds)
{
    std::lock_guard lock(m_mutex);
    m_ticks += milliseconds;
}

void FakeClock::SetLocalTime(const LocalTime& time)
{
    std::lock_guard lock(m_mutex);
    m_localTime = time;
}

uint64_t FakeClock::TotalSlept() const
{
    std::lock_guard lock(m_mutex);
    return m_slept;
}

namespace {
SystemClock g_systemClock;
std::atomic<IClock*> g_clock{&g_systemClock};
}  // namespace

IClock& GetClock()
{
    return *g_clock.load();
}

void SetClock(IClock* clock)
{
    g_clock.store(clock != nullptr ? clock : &g_systemClock);
}
