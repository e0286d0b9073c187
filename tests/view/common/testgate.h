#pragma once
// A gate that a program's thread (a simulated display answering, the sender handing records over)
// passes freely until the test arms it; the first pass after that waits until the test opens the
// gate, so that the test looks at the windows while the program surely stands at that point.
// Shared by pointer between the test and the thread that passes.

#include <chrono>
#include <condition_variable>
#include <mutex>

class TestGate {
public:
    void Arm()
    {
        const std::lock_guard lock(m_lock);
        m_armed = true;
    }
    // On the program's thread. Bounded, so that a program that never lets the test open the gate
    // fails the test instead of hanging it.
    void Pass()
    {
        std::unique_lock lock(m_lock);
        if (!m_armed || m_held) {
            return;
        }
        m_held = true;
        m_timedOut = !m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_released; });
    }
    // A thread waits at the gate now.
    bool IsHeld() const
    {
        const std::lock_guard lock(m_lock);
        return m_held && !m_released && !m_timedOut;
    }
    // The thread went on because the wait ran out, not because the test opened the gate: the
    // program stood still at the gate (a thread waiting for what the held one would answer).
    bool TimedOut() const
    {
        const std::lock_guard lock(m_lock);
        return m_timedOut;
    }
    void Release()
    {
        const std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_held = false;
    bool m_released = false;
    bool m_timedOut = false;
};
