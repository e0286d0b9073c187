/*
 * Calls a pulse callback at intervals on a separate thread, which the atomic m_stop ends.
 */
#include "application/keepawakethread.h"

#include <utility>

CKeepAwakeThread::CKeepAwakeThread(IClock* clock) : m_clock(clock)
{
}

CKeepAwakeThread::~CKeepAwakeThread()
{
    // Destroying a std::thread that is still joinable would terminate the program.
    StopAndJoin();
}

void CKeepAwakeThread::Start(Pulse pulse)
{
    if (m_thread.joinable()) {
        return;
    }
    m_pulse = std::move(pulse);
    // Reset before the thread starts, or a restart after a stop would end at once.
    m_stop = 0;
    m_thread = std::thread([this] { KeepAwakeThread(); });
}

void CKeepAwakeThread::StopAndJoin()
{
    RequestStop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

int CKeepAwakeThread::KeepAwakeThread()
{
    while (m_stop == 0) {
        const uint64_t noted = Clock().TickCount64();
        while (m_stop == 0 && Clock().TickCount64() - noted < kPulseIntervalMs) {
            Clock().Sleep(kStepMs);
        }
        if (m_pulse) {
            m_pulse();
        }
    }
    return 0;
}
