#include "model/meterthread.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "platform/clock.h"

namespace {

// Waits on the real clock in short slices until done() or limit ms have passed on the program's
// clock, so that a fake clock moved by a test ends the wait as the system clock would.
template <class Done>
bool WaitBounded(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, uint64_t limit, Done done)
{
    IClock& clock = GetClock();
    const uint64_t start = clock.TickCount64();
    while (!done()) {
        if (clock.TickCount64() - start >= limit)
            return false;
        changed.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

struct CMeterThread::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool ready = false;
    bool quit = false;
    bool finished = false;
    std::function<int()> job;
    uint64_t handed = 0;    // number of the last job handed over
    uint64_t answered = 0;  // number of the last job answered
    int result = 0;
    std::string commandName;
    std::string responseName;
};

std::string MakeMeterEventName(const std::string& prefix, int number)
{
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%05d", number);
    return prefix + digits;
}

CMeterThread::CMeterThread(const std::string& prefix, std::atomic<int>& counter)
    : m_state(std::make_shared<State>())
{
    const int number = counter.fetch_add(1);
    m_beginName = MakeMeterEventName(prefix + "ThreadBegin_", number);
    m_endName = MakeMeterEventName(prefix + "ThreadEnd_", number);
    m_thread = std::thread([state = m_state, &counter, prefix] {
        {
            const int own = counter.fetch_add(1);
            std::lock_guard lock(state->mutex);
            state->commandName = MakeMeterEventName(prefix + "Command_", own);
            state->responseName = MakeMeterEventName(prefix + "Response_", own);
            state->ready = true;
        }
        state->changed.notify_all();
        Loop(state);
    });
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock, [this] { return m_state->ready; });
    m_commandName = m_state->commandName;
    m_responseName = m_state->responseName;
}

CMeterThread::~CMeterThread()
{
    std::unique_lock lock(m_state->mutex);
    m_state->quit = true;
    m_state->changed.notify_all();
    const bool finished = WaitBounded(lock, m_state->changed, kStopTimeout, [this] { return m_state->finished; });
    lock.unlock();
    // A job that hangs in the vendor component keeps the thread; the thread and the job own
    // what they use and end by themselves when the component returns.
    if (finished)
        m_thread.join();
    else
        m_thread.detach();
}

void CMeterThread::Loop(const std::shared_ptr<State>& state)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&] { return state->quit || state->job; });
        if (!state->job)
            break;
        std::function<int()> job = std::move(state->job);
        state->job = nullptr;
        lock.unlock();
        const int result = job();
        // What the job held goes here, on the meter thread, before the answer is published.
        job = nullptr;
        lock.lock();
        state->result = result;
        ++state->answered;
        state->changed.notify_all();
    }
    state->finished = true;
    state->changed.notify_all();
}

std::optional<int> CMeterThread::Run(std::function<int()> job)
{
    std::unique_lock lock(m_state->mutex);
    if (m_state->answered != m_state->handed)
        return std::nullopt;
    m_state->job = std::move(job);
    const uint64_t number = ++m_state->handed;
    m_state->changed.notify_all();
    if (!WaitBounded(lock, m_state->changed, kJobTimeout, [&] { return m_state->answered == number; }))
        return std::nullopt;
    return m_state->result;
}
