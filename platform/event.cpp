/*
 * Builds the event from a flag, a mutex and a condition variable; a signal set before anyone waits
 * is kept in the flag.
 */
#include "platform/event.h"

#include <chrono>

Event::Event(ResetMode mode, bool signalled) : m_mode(mode), m_signalled(signalled) {}

void Event::Set()
{
    {
        std::lock_guard lock(m_mutex);
        m_signalled = true;
    }
    if (m_mode == ResetMode::Manual) {
        m_changed.notify_all();
    } else {
        // One wake-up is enough, since the first waiter through takes the signal.
        m_changed.notify_one();
    }
}

void Event::Reset()
{
    std::lock_guard lock(m_mutex);
    m_signalled = false;
}

bool Event::IsSet() const
{
    std::lock_guard lock(m_mutex);
    return m_signalled;
}

bool Event::Wait(uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_signalled; })) {
        return false;
    }
    if (m_mode == ResetMode::Auto) {
        // Still under the lock, so no second waiter can pass on the same signal.
        m_signalled = false;
    }
    return true;
}

void Event::Wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_signalled; });
    if (m_mode == ResetMode::Auto) {
        m_signalled = false;
    }
}
