#pragma once
// A clock for the window tests that stops a job at its pause of a whole second.

#include "platform/clock.h"

#include <condition_variable>
#include <functional>
#include <mutex>

// The program's clock, with a gate: armed, the next pause of a whole second (during a Save all,
// the pause it makes once its read is over; during an exit save, once its file is written) calls
// reached and waits until the gate is opened.
class GatedClock final : public IClock {
public:
    explicit GatedClock(IClock& clock) : m_clock(clock) {}

    uint64_t TickCount64() override { return m_clock.TickCount64(); }
    void Sleep(uint32_t milliseconds) override
    {
        std::function<void()> reached;
        {
            std::unique_lock lock(m_mutex);
            if (milliseconds == 1000 && m_armed) {
                m_armed = false;
                reached = m_reached;
            }
        }
        if (reached) {
            reached();
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_open; });
        }
        m_clock.Sleep(milliseconds);
    }
    LocalTime GetLocalTime() override { return m_clock.GetLocalTime(); }
    void ChargeWaited(uint32_t milliseconds) override { m_clock.ChargeWaited(milliseconds); }

    void Arm(std::function<void()> reached)
    {
        const std::lock_guard lock(m_mutex);
        m_armed = true;
        m_open = false;
        m_reached = std::move(reached);
    }
    void Open()
    {
        const std::lock_guard lock(m_mutex);
        m_armed = false;
        m_open = true;
        m_changed.notify_all();
    }

private:
    IClock& m_clock;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_open = true;
    std::function<void()> m_reached;
};
