/*
 * Spaces out sends with a time stamp guarded by one mutex. A Turn keeps that mutex until it is
 * destroyed, so its thread must not call Restart or LastSendTime meanwhile.
 */
#include "control/sendpacing.h"

#include "platform/clock.h"

CSendPacing::Turn::Turn(CSendPacing& pacing, int64_t intervalMs) : m_pacing(pacing), m_lock(pacing.m_lock)
{
    IClock& clock = GetClock();
    // Measured after the lock is taken, so another path's send counts: 200 ms into a 700 ms
    // interval leaves a sleep of 500.
    const uint64_t since = clock.TickCount64() - m_pacing.m_lastSendTime;
    if (intervalMs > 0 && since < static_cast<uint64_t>(intervalMs)) {
        clock.Sleep(static_cast<uint32_t>(static_cast<uint64_t>(intervalMs) - since));
    }
}

void CSendPacing::Turn::Sent()
{
    m_pacing.m_lastSendTime = GetClock().TickCount64();
}

void CSendPacing::Restart()
{
    const std::lock_guard lock(m_lock);
    m_lastSendTime = GetClock().TickCount64();
}

uint64_t CSendPacing::LastSendTime() const
{
    const std::lock_guard lock(m_lock);
    return m_lastSendTime;
}
