#pragma once
// A fake clock on which only the program's own waits pass: its pacing, its poll intervals, its
// settle times. The time charged for waiting on a peer's bytes (IClock::ChargeWaited) passes
// without moving it.
//
// On a plain FakeClock every slice a peer's bytes took to come in real time is charged, and a
// simulated display stamps a frame after the charges of its own transaction: its stamps move
// with the machine's load. On this clock a stamp is the time at which the program sent, on the
// schedule the program keeps whatever the load. Only for peers that answer: a wait for a silent
// peer ends here only when the test moves the clock itself.
//
// So a display answers in 0 ms here. A test that must tell where an interval is measured from
// (the start of a transaction or its end) gives the display a known answer time on the same
// FakeClock (CSimDisplay::SetAnswerTime).

#include "platform/clock.h"

#include <cstdint>

class ProgramTimeClock final : public IClock {
public:
    explicit ProgramTimeClock(FakeClock& clock) : m_clock(clock) {}

    uint64_t TickCount64() override { return m_clock.TickCount64(); }
    void Sleep(uint32_t milliseconds) override { m_clock.Sleep(milliseconds); }
    LocalTime GetLocalTime() override { return m_clock.GetLocalTime(); }
    void ChargeWaited(uint32_t) override {}

private:
    FakeClock& m_clock;
};

// Puts a clock in for a scope and the one before back after it.
class ScopedClockSwap {
public:
    ScopedClockSwap(IClock& clock, IClock& restore) : m_restore(restore) { SetClock(&clock); }
    ~ScopedClockSwap() { SetClock(&m_restore); }
    ScopedClockSwap(const ScopedClockSwap&) = delete;
    ScopedClockSwap& operator=(const ScopedClockSwap&) = delete;

private:
    IClock& m_restore;
};
