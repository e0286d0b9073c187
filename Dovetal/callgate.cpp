/*
 * Lets one caller at a time through by a busy flag that Enter sets and Leave clears, waking one
 * waiter.
 */
#include "Dovetal/callgate.h"

#include <system_error>

bool CallGate::Enter()
{
    try {
        std::unique_lock lock(m_mutex);
        m_free.wait(lock, [this] { return !m_busy; });
        m_busy = true;
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void CallGate::Leave()
{
    {
        std::lock_guard lock(m_mutex);
        m_busy = false;
    }
    m_free.notify_one();
}
