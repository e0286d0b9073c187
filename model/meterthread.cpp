#include "model/meterthread.h"

#include <chrono>
#include <cstdio>

#include "platform/clock.h"

std::string MakeMeterEventName(const std::string& prefix, int number)
{
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%05d", number);
    return prefix + digits;
}

CMeterThread::CMeterThread(const std::string& prefix, std::atomic<int>& counter)
{
    const int number = counter.fetch_add(1);
    m_beginName = MakeMeterEventName(prefix + "ThreadBegin_", number);
    m_endName = MakeMeterEventName(prefix + "ThreadEnd_", number);
    m_thread = std::thread([this, &counter, prefix] { Loop(counter, prefix); });
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ready; });
}

CMeterThread::~CMeterThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CMeterThread::Loop(std::atomic<int>& counter, const std::string& prefix)
{
    const int number = counter.fetch_add(1);
    std::unique_lock lock(m_mutex);
    m_commandName = MakeMeterEventName(prefix + "Command_", number);
    m_responseName = MakeMeterEventName(prefix + "Response_", number);
    m_ready = true;
    m_changed.notify_all();
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || m_job; });
        if (!m_job)
            break;
        std::function<int()> job = std::move(m_job);
        m_job = nullptr;
        lock.unlock();
        const int result = job();
        lock.lock();
        m_result = result;
        ++m_answered;
        m_changed.notify_all();
    }
}

int CMeterThread::Run(std::function<int()> job)
{
    IClock& clock = GetClock();
    std::unique_lock lock(m_mutex);
    if (m_answered != m_handed)
        return -1;
    m_job = std::move(job);
    const uint64_t number = ++m_handed;
    m_changed.notify_all();
    const uint64_t start = clock.TickCount64();
    // Waits on the real clock in short slices, so that a fake clock moved by a test ends the
    // wait as the system clock would.
    while (m_answered != number) {
        if (clock.TickCount64() - start >= kJobTimeout)
            return -1;
        m_changed.wait_for(lock, std::chrono::milliseconds(20));
    }
    return m_result;
}
