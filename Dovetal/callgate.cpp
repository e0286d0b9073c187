#include "Dovetal/callgate.h"

#include <chrono>
#include <system_error>

bool CallGate::Enter()
{
    try {
        if (m_mutex.try_lock_for(std::chrono::milliseconds(30000))) {
            return true;
        }
        m_mutex.lock();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void CallGate::Leave()
{
    m_mutex.unlock();
}
