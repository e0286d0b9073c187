#pragma once
// The program's one source of time. Code that waits, paces or stamps asks an IClock, so that
// tests run pacing, give-ups and delays on a FakeClock in microseconds of real time.

#include <cstdint>
#include <mutex>

// A calendar time in the local time zone, field for field what the operating system reports.
struct LocalTime {
    int year = 0;
    int month = 0;      // 1-12
    int dayOfWeek = 0;  // 0 = Sunday
    int day = 0;        // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary fixed start; never goes backwards.
    virtual uint64_t TickCount64() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
    virtual LocalTime GetLocalTime() = 0;
    // Time the caller has just spent waiting for real on a peer (one slice of a wait for its
    // bytes), charged so that a time-out measured on a clock that only moves when told still
    // ends. Kept apart from Sleep so that a test clock can tell the program's own waits from
    // the time its peers took.
    virtual void ChargeWaited(uint32_t milliseconds) { Sleep(milliseconds); }
};

class SystemClock final : public IClock {
public:
    uint64_t TickCount64() override;
    void Sleep(uint32_t milliseconds) override;
    LocalTime GetLocalTime() override;
};

// A clock that only moves when told to. Sleep advances it at once, so code that sleeps
// in a loop runs through its whole schedule without waiting.
class FakeClock final : public IClock {
public:
    explicit FakeClock(uint64_t startTicks = 0) : m_ticks(startTicks) {}
    uint64_t TickCount64() override;
    void Sleep(uint32_t milliseconds) override;
    LocalTime GetLocalTime() override;

    void Advance(uint64_t milliseconds);
    void SetLocalTime(const LocalTime& time);
    uint64_t TotalSlept() const;

private:
    mutable std::mutex m_mutex;
    uint64_t m_ticks;
    uint64_t m_slept = 0;
    LocalTime m_localTime{2026, 1, 4, 1, 0, 0, 0, 0};
};

// The clock the program runs on. Tests install a FakeClock with ScopedClock.
IClock& GetClock();
void SetClock(IClock* clock);  // nullptr restores the system clock

class ScopedClock {
public:
    explicit ScopedClock(IClock& clock) { SetClock(&clock); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};
